#!/usr/bin/perl
# The workloads through Perl's Net::NNTP, writing the lines the reader
# prints, each with one write (the standard output is unbuffered).
#
#   net_nntp_client.pl list HOST PORT
#   net_nntp_client.pl search HOST PORT KEYWORD
#   net_nntp_client.pl titles HOST PORT GROUP
#   net_nntp_client.pl article HOST PORT GROUP NUMBER LOGFILE
use strict;
use warnings;
use Net::NNTP;

my ($mode, $host, $port, @args) = @ARGV;
binmode STDOUT;
$| = 1;

# Reader => 0: no MODE READER, so that the requests are the reader's.
my $nntp = Net::NNTP->new($host, Port => $port, Reader => 0) or die "no connection\n";

# The group list in the server's order. Net::NNTP's list() answers with a
# hash, which loses that order, so this takes the same two steps that list()
# takes (the LIST request and Net::Cmd's block reader) and keeps the lines.
sub fetch_list {
  $nntp->_LIST or return ("", []);
  my $status = $nntp->code . " " . $nntp->message;
  $status =~ s/\s+\z//;
  return ($status, $nntp->read_until_dot || []);
}

sub entry {
  my ($name, $last, $first) = split ' ', $_[0];
  return "$name " . (0 + $last) . " " . (0 + $first) . "\n";
}

if ($mode eq 'list') {
  my ($status, $lines) = fetch_list();
  print "$status\r\n\n";
  print entry($_) for @$lines;
  print scalar(@$lines) . "groups\n";
}
elsif ($mode eq 'search') {
  my $keyword = $args[0];
  my ($status, $lines) = fetch_list();
  my $matches = 0;
  for my $line (@$lines) {
    my ($name) = split ' ', $line, 2;
    next if index($name, $keyword) < 0;
    print entry($line);
    ++$matches;
  }
  print "${matches}groups\n";
}
elsif ($mode eq 'titles') {
  my (undef, $first, $last) = $nntp->group($args[0]);
  for my $n ($first .. $last) {
    defined $nntp->nntpstat($n) or next;
    # head() with no argument sends "HEAD " with a space (and warns); the
    # same two steps it takes, without the argument, send "HEAD".
    $nntp->_HEAD() or next;
    my $head = $nntp->read_until_dot or next;
    my $subject = "";
    for my $line (@$head) {
      $subject = substr($line, 8) if substr($line, 0, 8) eq 'Subject:';
    }
    $subject =~ s/\n\z//;
    print "$n $subject\n";
  }
}
elsif ($mode eq 'article') {
  my ($group, $number, $log_path) = @args;
  open(my $log, '>:raw', $log_path) or die "$log_path: $!\n";
  $log->autoflush(1);
  $nntp->group($group);
  my $lines = $nntp->article($number);
  my $text;
  if ($lines) {
    $text = join("", @$lines) . ".\n";
    $text =~ s/\n/\r\n/g;
  }
  else {
    $text = $nntp->code . " " . $nntp->message;
    $text =~ s/\s+\z//;
  }
  print $text . "\n";
  (my $copy = $text) =~ tr/\r//d;
  $copy =~ s/\n/\r\n/g;
  print $log $copy . "\r\n";
  close $log;
}
$nntp->quit;

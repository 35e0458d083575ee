# shellcheck shell=bash
# Debian's INN as a news server for Tessavar: its configuration for
# loopback readers, a fresh spool with the sample groups, starting and
# stopping innd. Sourced by scripts/local-news-server (the machine's own
# INN) and scripts/private-news-server (an INN in namespaces of its own,
# where these paths are mounted from a temporary folder).
#
# Readers connect to 127.0.0.1 port 119 (as `logon 127.0.0.1` does). INN
# serves a connection from an address listed as a feeding peer in transit
# mode, where GROUP is answered with "401 MODE-READER"; so only ::1 is a
# peer, and the sample articles come in through IHAVE from there (INN's
# reader side refuses raw 8-bit subjects in POST, its feed side takes them).

inn_bin=/usr/lib/news/bin
inn_etc=/etc/news
inn_db=/var/lib/news
inn_spool=/var/spool/news
inn_log=/var/log/news
inn_run=/run/news
inn_domain=tessavar.test
# The first line of every file that these scripts write in $inn_etc.
inn_marker="# Written by Tessavar's news server scripts"
inn_samples=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/news-samples

inn_die() { echo "${0##*/}: $*" >&2; exit 1; }

inn_installed() { dpkg-query -W -f='${Status}' inn2 2>/dev/null | grep -q "install ok installed"; }

# Sets "key: value" in inn.conf, over a commented-out or an existing entry.
inn_set_conf() {  # key value
  local key=$1 value=$2
  if grep -qE "^#?$key:" "$inn_etc/inn.conf"; then
    sed -i -E "s|^#?$key:.*|$key: $value|" "$inn_etc/inn.conf"
  else
    echo "$key: $value" >>"$inn_etc/inn.conf"
  fi
}

# Whether the reader and feed configuration is the one these scripts write.
inn_config_is_ours() {
  local f
  for f in incoming.conf readers.conf; do
    [ "$(head -n 1 "$inn_etc/$f" 2>/dev/null)" = "$inn_marker" ] || return 1
  done
}

inn_configure() {
  inn_set_conf domain "$inn_domain"
  inn_set_conf pathhost "news.$inn_domain"
  inn_set_conf pathrun "$inn_run"
  inn_set_conf bindaddress 127.0.0.1
  inn_set_conf bindaddress6 "\"::1\""
  inn_set_conf artcutoff 0
  # Readers are served whatever the load: a busy test machine is no reason
  # to answer "400 load at ..., try later".
  inn_set_conf nnrpdloadlimit 0
  cat >"$inn_etc/incoming.conf" <<EOF
$inn_marker
# Only ::1 feeds articles: a reader on 127.0.0.1 must not count as a peer.
streaming: true
max-connections: 8
peer samples {
  hostname: "::1"
}
EOF
  cat >"$inn_etc/readers.conf" <<EOF
$inn_marker
# Readers on loopback only.
auth "loopback" {
    hosts: "127.0.0.1, ::1, localhost, stdin"
    default: "<loopback>"
}
access "loopback" {
    users: "<loopback>"
    newsgroups: "*"
    access: RPA
}
EOF
  chown news:news "$inn_etc/incoming.conf" "$inn_etc/readers.conf"
}

inn_running() { [ -f "$inn_run/innd.pid" ] && kill -0 "$(cat "$inn_run/innd.pid")" 2>/dev/null; }

inn_port_open() {  # address port
  timeout 2 bash -c "exec 3<>/dev/tcp/$1/$2" 2>/dev/null
}

inn_stop() {
  inn_running || return 0
  local pid
  pid=$(cat "$inn_run/innd.pid")
  timeout 60 "$inn_bin/ctlinnd" -t 30 shutdown "stopped by ${0##*/}" >/dev/null 2>&1 || true
  # innd removes its pid file before it has ended; wait for the process.
  for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    sleep 1
  fi
  rm -f "$inn_run/innd.pid"
  for _ in $(seq 1 20); do
    inn_port_open 127.0.0.1 119 || return 0
    sleep 0.5
  done
  inn_die "port 119 is still taken after stopping INN"
}

# The sample groups: name and posting flag. Their articles come from
# scripts/news-samples, except tessavar.many's: the tests that need a group
# of thousands of articles fill it (scripts/lib/news_feed.py), so that no
# other run waits for them.
inn_fresh_spool() {
  rm -rf "${inn_spool:?}/articles/"* "${inn_spool:?}/overview/"* "$inn_spool/tradspool.map"
  rm -f "$inn_db"/history* "$inn_db/active.times"
  cat >"$inn_db/active" <<'EOF'
control 0000000000 0000000001 n
control.cancel 0000000000 0000000001 n
junk 0000000000 0000000001 n
tessavar.test 0000000000 0000000001 y
tessavar.big 0000000000 0000000001 y
tessavar.japanese 0000000000 0000000001 y
tessavar.empty 0000000000 0000000001 y
tessavar.many 0000000000 0000000001 y
tessavar.moderated 0000000000 0000000001 m
EOF
  cat >"$inn_db/newsgroups" <<'EOF'
tessavar.test	Plain ASCII articles, dot lines and a hole.
tessavar.big	Many articles and a long one.
tessavar.japanese	Shift_JIS and encoded subjects.
tessavar.empty	No articles at all.
tessavar.many	Thousands of short articles, filled by the tests that need them.
tessavar.moderated	A moderated group.
EOF
  touch "$inn_db/active.times" "$inn_db/history"
  inn_add_groups "${inn_extra_groups:-0}"
  chown news:news "$inn_db"/active "$inn_db"/active.times "$inn_db"/newsgroups "$inn_db"/history
  su news -s /bin/sh -c "cd $inn_db && $inn_bin/makedbz -i -o" >/dev/null
}

# Adds |count| empty groups to the active file, newsgroups and active.times
# before innd starts, with names made of the words of real hierarchies (the
# same for every run), for the benchmarks of a large group list: written at
# once, where creating them one by one through ctlinnd would take long.
inn_add_groups() {  # count
  [ "$1" -gt 0 ] || return 0
  awk -v count="$1" -v active="$inn_db/active" -v descriptions="$inn_db/newsgroups" \
    -v times="$inn_db/active.times" 'BEGIN {
    split("alt comp rec sci soc misc news talk humanities fj japan de fr uk it nl", tops, " ")
    split("binaries lang os unix linux windows sys games music sport software hardware " \
      "networks security politics culture history science math physics chem bio books " \
      "movies tv anime food travel cars bikes photo radio arts religion education " \
      "jobs forsale announce questions help misc discuss tech answers", words, " ")
    srand(1)
    made = 0
    while (made < count) {
      name = tops[int(rand() * 16) + 1]
      depth = 2 + int(rand() * 3)
      for (k = 0; k < depth; k++) name = name "." words[int(rand() * 44) + 1]
      if (name in seen) continue
      seen[name] = 1
      made++
      high = int(rand() * 2000000)
      low = high > 0 ? high - int(rand() * high) + 1 : 1
      flag = rand() < 0.05 ? "m" : "y"
      printf "%s %010d %010d %s\n", name, high, low, flag >>active
      printf "%s\tDiscussion of %s.\n", name, name >>descriptions
      printf "%s %d usenet\n", name, 1100000000 + made >>times
    }
  }' || inn_die "could not add $1 groups"
}

# Configures INN, empties its spool, starts innd on loopback and fills the
# sample groups.
inn_start() {
  if ! inn_running && inn_port_open 127.0.0.1 119; then
    inn_die "something else listens on 127.0.0.1 port 119"
  fi
  inn_stop
  inn_configure
  inn_fresh_spool
  mkdir -p "$inn_run"
  chown news:news "$inn_run"
  chmod 775 "$inn_run"
  # innd alone, without the watcher and the other helpers that rc.news
  # starts; it puts itself into the background.
  timeout 60 su news -s /bin/sh -c "$inn_bin/innd" </dev/null >"$inn_log/innd.start" 2>&1 ||
    inn_die "innd did not start: $(tail -5 "$inn_log/innd.start")"
  for _ in $(seq 1 60); do
    inn_port_open 127.0.0.1 119 && inn_port_open ::1 119 && break
    sleep 0.5
  done
  inn_port_open 127.0.0.1 119 || inn_die "INN does not answer on 127.0.0.1 port 119"
  timeout 120 /usr/bin/python3 "$inn_samples" || inn_die "could not fill the sample groups"
}

# TLS and login for the tests, beside the plain readers of inn_start: a CA
# and server certificates made here with openssl, and standalone nnrpd
# daemons, each on an address and port of its own:
#   127.0.0.1:563    TLS from the first byte, a good certificate
#   127.0.0.1:5631   the same with an expired certificate
#   127.0.0.1:5632   with a certificate for another name (other.invalid)
#   127.0.0.1:5633   with a certificate from a CA that nobody trusts
#   127.0.0.3:119    plain, reading only after AUTHINFO USER and PASS
#   127.0.0.3:563    TLS, and reading only after the login
# 127.0.0.2 stays free for the benchmarks' delay relay; the good certificate
# names it too, so that TLS can go through the relay. The login's user is
# tessa; its password is made at random for each run.
# Sets inn_ca (the CA's certificate), inn_user and inn_password.
inn_secure_ports="127.0.0.1:563 127.0.0.1:5631 127.0.0.1:5632 127.0.0.1:5633 127.0.0.3:119 127.0.0.3:563"

# A certificate for the server's key, signed by a CA, with the names given.
inn_sign() {  # folder, CA name, output name, subjectAltName, start date, end date
  local dir=$1 ca=$2 out=$3 names=$4 start=$5 end=$6
  printf '[ca]\ndefault_ca=test\n[test]\ndatabase=%s/%s.index\nnew_certs_dir=%s\nserial=%s/%s.serial\ndefault_md=sha256\npolicy=any\ncopy_extensions=none\nunique_subject=no\n[any]\ncommonName=supplied\n[ext]\nbasicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' \
    "$dir" "$ca" "$dir" "$dir" "$ca" "$names" >"$dir/$out.cnf"
  : >"$dir/$ca.index"
  [ -f "$dir/$ca.serial" ] || echo 01 >"$dir/$ca.serial"
  openssl ca -batch -notext -config "$dir/$out.cnf" -extensions ext -cert "$dir/$ca.pem" -keyfile "$dir/$ca.key" \
    -in "$dir/server.csr" -out "$dir/$out.pem" -startdate "$start" -enddate "$end" >/dev/null 2>&1 ||
    inn_die "could not sign the certificate $out"
}

inn_make_certificates() {  # folder
  local dir=$1 ca now later past
  for ca in ca stranger; do
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$dir/$ca.key" \
      -out "$dir/$ca.pem" -days 30 -subj "/CN=Tessavar Test CA" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
      >/dev/null 2>&1 || inn_die "could not make the test CA"
  done
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$dir/server.key" \
    -out "$dir/server.csr" -subj "/CN=localhost" >/dev/null 2>&1 || inn_die "could not make the server key"
  now=$(date -u -d '-1 day' +%Y%m%d%H%M%SZ)
  later=$(date -u -d '+20 days' +%Y%m%d%H%M%SZ)
  past=$(date -u -d '-2 days' +%Y%m%d%H%M%SZ)
  inn_sign "$dir" ca good "DNS:localhost,IP:127.0.0.1,IP:127.0.0.2,IP:127.0.0.3" "$now" "$later"
  inn_sign "$dir" ca expired "DNS:localhost,IP:127.0.0.1" "$(date -u -d '-30 days' +%Y%m%d%H%M%SZ)" "$past"
  inn_sign "$dir" ca wrong-name "DNS:other.invalid" "$now" "$later"
  inn_sign "$dir" stranger unknown-issuer "DNS:localhost,IP:127.0.0.1" "$now" "$later"
  chown news:news "$dir"/*.pem "$dir/server.key"
  chmod 600 "$dir/server.key"
  # shellcheck disable=SC2034 # read by the scripts that source this file
  inn_ca=$dir/ca.pem
}

# Readers that connect to 127.0.0.3 log in first, with ckpasswd against a
# password file of this run.
inn_add_login() {  # folder
  local dir=$1
  inn_user=tessa
  inn_password=$(openssl rand -hex 12)
  printf '%s:%s\n' "$inn_user" "$(openssl passwd -6 "$inn_password")" >"$dir/passwd"
  chown news:news "$dir/passwd"
  chmod 600 "$dir/passwd"
  # The loopback readers' identity without a login holds for the other
  # addresses only.
  sed -i '/^auth "loopback"/,/^}/s|^\(    hosts: .*\)$|\1\n    localaddress: "127.0.0.1, ::1"|' "$inn_etc/readers.conf"
  cat >>"$inn_etc/readers.conf" <<EOF2
# Connections to 127.0.0.3 read only after a login.
auth "login" {
    hosts: "*"
    localaddress: "127.0.0.3"
    auth: "ckpasswd -f $dir/passwd"
}
access "login" {
    users: "$inn_user"
    newsgroups: "*"
    access: RPA
}
EOF2
}

# Starts one nnrpd daemon; with a certificate, TLS from the first byte.
inn_start_nnrpd() {  # address, port, folder, [certificate name]
  local address=$1 port=$2 dir=$3 cert=${4:-} conf=$inn_etc/inn.conf tls=()
  if [ -n "$cert" ]; then
    conf=$dir/inn-$cert.conf
    sed -e '/^tlscertfile:/d' -e '/^tlskeyfile:/d' -e '/^tlscapath:/d' -e '/^tlscafile:/d' \
      "$inn_etc/inn.conf" >"$conf"
    # The CAs nnrpd loads for each connection (it checks client
    # certificates): the test CA alone, not the system's whole bundle, whose
    # reading would cost every handshake milliseconds of the server's that
    # the benchmarks would count against the reader.
    printf 'tlscertfile: %s/%s.pem\ntlskeyfile: %s/server.key\ntlscafile: %s/ca.pem\ntlscapath: %s\n' \
      "$dir" "$cert" "$dir" "$dir" "$dir" >>"$conf"
    chown news:news "$conf"
    tls=(-S)
  fi
  # OpenSSL's default trust store for nnrpd is the test CA too (see above).
  su news -s /bin/sh -c "INNCONF=$conf SSL_CERT_FILE=$dir/ca.pem $inn_bin/nnrpd -D -b $address -p $port ${tls[*]}" \
    </dev/null >>"$inn_log/nnrpd.start" 2>&1 || inn_die "nnrpd on $address:$port did not start"
}

inn_start_secure() {  # folder
  local dir=$1 address
  mkdir -p "$dir"
  chown news:news "$dir"
  inn_make_certificates "$dir"
  inn_add_login "$dir"
  inn_start_nnrpd 127.0.0.1 563 "$dir" good
  inn_start_nnrpd 127.0.0.1 5631 "$dir" expired
  inn_start_nnrpd 127.0.0.1 5632 "$dir" wrong-name
  inn_start_nnrpd 127.0.0.1 5633 "$dir" unknown-issuer
  inn_start_nnrpd 127.0.0.3 119 "$dir"
  inn_start_nnrpd 127.0.0.3 563 "$dir" good
  for address in $inn_secure_ports; do
    for _ in $(seq 1 40); do
      inn_port_open "${address%:*}" "${address#*:}" && break
      sleep 0.25
    done
    inn_port_open "${address%:*}" "${address#*:}" || inn_die "nnrpd does not answer on $address"
  done
}

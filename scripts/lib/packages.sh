# shellcheck shell=bash
# Installing the Debian packages that the build and the tests need, sourced
# by scripts/build-and-run and scripts/install-test-deps.
#
# A package list (scripts/test-packages/*.txt) names one package a line;
# `#` starts a comment. Two forms depend on the release:
#   libclang-rt-{clang}-dev             {clang} is the major version of the
#                                       package clang that the archive offers
#   python3-standard-nntplib if python3 >= 3.13
#                                       only where the archive's python3 is
#                                       at least that version

die() { echo "${0##*/}: $*" >&2; exit 1; }

# Runs a command as root: itself when root, through sudo otherwise.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    die "needs root for: $*; run it as root or install sudo"
  fi
}

apt_get() {  # apt-get arguments; as root, without questions, waiting for a busy dpkg
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600 "$@" </dev/null
  else
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600 "$@" </dev/null
  fi
}

have_lists() { compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; }
apt_updated=0
apt_update() { apt_get update; apt_updated=1; }

candidate() {  # package: the version the archive offers, empty if none
  apt-cache policy "$1" 2>/dev/null | awk '$1 == "Candidate:" && $2 != "(none)" { print $2 }'
}

major() {  # Debian version: its upstream major number
  local v=${1#*:}
  echo "${v%%[.~+-]*}"
}

# The package names of the lists given, for this release.
resolve_packages() {  # list files
  local names=() name pkg op version have key
  while read -r name _ pkg op version _; do
    if [ -n "$pkg" ]; then
      have=$(candidate "$pkg")
      if [ "$op" != ">=" ] || [ -z "$have" ]; then
        die "cannot read \"$name if $pkg $op $version\""
      fi
      dpkg --compare-versions "$have" ge "$version" || continue
    fi
    while [[ $name =~ \{([a-z0-9.+-]+)\} ]]; do
      key=${BASH_REMATCH[1]}
      have=$(candidate "$key")
      [ -n "$have" ] || die "the archive has no $key, needed for $name"
      name=${name//\{$key\}/$(major "$have")}
    done
    names+=("$name")
  done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$@")
  printf '%s\n' "${names[@]}" | sort -u
}

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# What starts daemons at boot: the links that enable systemd units for the
# normal targets, and the start links of the SysV runlevels.
boot_links() {
  local f
  for f in /etc/systemd/system/{multi-user,timers,sockets}.target.wants/* /etc/rc[2-5].d/S*; do
    if [ -L "$f" ]; then echo "$f"; fi
  done | sort
}

# Installs packages without starting any service, and takes back the boot
# start that the install turns on: a daemon that a test package pulls in
# (INN, and the cron and mail server it depends on) must not run on the
# machine, now or after the next boot. The tests start what they need
# privately.
install_quietly() {  # packages
  local before guard="" unit link
  before=$(boot_links)
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    guard=/usr/sbin/policy-rc.d
    # shellcheck disable=SC2064 # the path is fixed now
    trap "as_root rm -f $guard" EXIT
    as_root sh -c "printf '#!/bin/sh\nexit 101\n' >$guard && chmod 755 $guard"
  fi
  # INN's set-up needs a host name with a domain; a machine's plain one
  # gets a domain for this install only, in a UTS namespace of its own. Its
  # dependencies come first, so that no other package (the mail server)
  # records that name.
  if [[ " $* " == *" inn2 "* ]] && [[ $(hostname) != *.* ]]; then
    local others=() deps=()
    for unit in "$@"; do [ "$unit" = inn2 ] || others+=("$unit"); done
    mapfile -t deps < <(apt-get install --simulate -q --no-install-recommends inn2 2>/dev/null |
      awk -v listed=" $* " '$1 == "Inst" && $2 !~ /^inn2(-inews)?$/ && index(listed, " " $2 " ") == 0 { print $2 }')
    apt_get install -y --no-install-recommends "${others[@]}" "${deps[@]}"
    [ "${#deps[@]}" -eq 0 ] || as_root apt-mark auto "${deps[@]}" >/dev/null
    # shellcheck disable=SC2016 # expanded by the inner shell
    as_root unshare --uts bash -c 'hostname "$(hostname).invalid" &&
      DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600 install -y --no-install-recommends inn2' </dev/null
  else
    apt_get install -y --no-install-recommends "$@"
  fi
  if [ -n "$guard" ]; then
    as_root rm -f "$guard"
    trap - EXIT
  fi
  local sysv=()
  for link in $(comm -13 <(echo "$before") <(boot_links)); do
    case $link in
      /etc/systemd/*)  # what `systemctl disable` does
        echo "not starting at boot what this install enabled: ${link##*/}"
        as_root rm -f "$link"
        ;;
      *) unit=${link##*/} && sysv+=("${unit#S[0-9][0-9]}") ;;
    esac
  done
  for unit in $(printf '%s\n' "${sysv[@]}" | sort -u); do
    echo "not starting at boot what this install enabled: /etc/init.d/$unit"
    as_root update-rc.d "$unit" disable >/dev/null
  done
}

# Installs what is missing of the packages of the lists given, then checks
# the whole set: every name is in the archive, and apt-get would install all
# of them together. The check runs also when nothing was missing, so that a
# list that no longer fits the archive fails on a machine that has it all.
install_lists() {  # list files
  local packages=() missing=() p list found out
  have_lists || apt_update
  list=$(resolve_packages "$@") || exit 1
  mapfile -t packages <<<"$list"
  [ "${#packages[@]}" -gt 0 ] || die "no packages in $*"
  for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
  if [ "${#missing[@]}" -gt 0 ]; then
    [ "$apt_updated" -eq 1 ] || apt_update
    echo "installing: ${missing[*]}"
    install_quietly "${missing[@]}"
  fi
  found=$(apt-cache madison "${packages[@]}" 2>/dev/null | awk -F' *[|] *' '{ sub(/^ +/, "", $1); print $1 }' | sort -u)
  for p in "${packages[@]}"; do
    grep -qx -- "$p" <<<"$found" || die "the package archive has no $p (listed in $*)"
  done
  out=$(apt-get install --simulate -q --no-install-recommends "${packages[@]}" 2>&1) || {
    echo "$out" >&2
    die "apt-get cannot install the listed packages together"
  }
  for p in "${packages[@]}"; do installed "$p" || die "$p is not installed"; done
}

#!/bin/sh
# Installs Debian packages, as root, changing the machine no more than that:
# no recommended packages come along; no package's script starts a service
# while they install (a policy-rc.d that refuses, unless the machine has a
# policy of its own); every unit and init script the installation enabled is
# disabled again, so that nothing installed runs as a service; and Debian's
# PostgreSQL makes no cluster of its own (the tests start their own server).
# What it writes for the installation's time it removes afterwards.
# Usage: install-packages.sh PACKAGE...
set -eu
policy=/usr/sbin/policy-rc.d
clusters=/etc/postgresql-common/createcluster.d
no_cluster=$clusters/rockjaw-set-up.conf
work=$(mktemp -d)
made=""   # files this script wrote
folders="" # folders it made, the deepest first

finish() {
    for file in $made; do
        rm -f "$file"
    done
    for folder in $folders; do
        rmdir "$folder" 2>/dev/null || true # kept once a package put its files there
    done
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP

# What starts at boot: systemd's links to units, and the start links of init
# scripts.
boot_links() {
    find /etc/systemd/system /etc/rc2.d /etc/rc3.d /etc/rc4.d /etc/rc5.d -type l \
        \( -path '/etc/systemd/*' -o -name 'S*' \) 2>/dev/null | sort
}

if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\n# Rockjaw'"'"'s set-up is installing packages: no service starts.\nexit 101\n' >"$policy"
    chmod 755 "$policy"
    made="$policy"
fi
if [ ! -e "$no_cluster" ]; then
    for folder in "$clusters" "$(dirname "$clusters")"; do
        [ -d "$folder" ] || folders="$folders $folder"
    done
    mkdir -p "$clusters"
    echo "create_main_cluster = false" >"$no_cluster"
    made="$made $no_cluster"
fi

boot_links >"$work/before"
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@"
boot_links | comm -13 "$work/before" - >"$work/enabled"
[ ! -s "$work/enabled" ] || echo "Disabled again, as the installation enabled them: $(tr "\n" " " <"$work/enabled")"
while read -r link; do
    [ -L "$link" ] || continue # gone with a unit disabled before it
    case "$link" in
    /etc/systemd/*)
        unit=$(basename "$(readlink "$link")")
        if command -v systemctl >/dev/null 2>&1; then
            systemctl disable --quiet --no-reload "$unit"
        else
            rm -f "$link"
        fi
        ;;
    *)
        # /etc/rcN.d/SNNname: the script's start links become stop links.
        name=$(basename "$link" | sed 's/^S[0-9]*//')
        update-rc.d "$name" disable >/dev/null
        ;;
    esac
done <"$work/enabled"

#!/usr/bin/env bash
# systemd-analyze rates the recorder's unit "OK" or better (an exposure of 2.0 at most, where
# 0 is best and 10 worst) and finds every sandbox setting it is meant to have.
set -euo pipefail
unit="$1"
command -v systemd-analyze >/dev/null || { echo "systemd-analyze is missing"; exit 1; }
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
# A template is rated as one of its instances.
cp "$unit" "$folder/quintaro-record@check.service"
cd "$folder"
report="$(systemd-analyze security --offline=true --no-pager --threshold=20 ./quintaro-record@check.service 2>&1)" || {
  echo "$report"
  exit 1
}
echo "$report" | tail -1
for setting in 'User=/DynamicUser=' 'NoNewPrivileges=' 'ProtectSystem=' 'ProtectHome=' 'PrivateDevices=' 'PrivateTmp=' \
  'CapabilityBoundingSet=~CAP_SYS_ADMIN' 'SystemCallFilter=~@privileged' 'RestrictAddressFamilies=~AF_PACKET'; do
  echo "$report" | grep -qF "✓ $setting" || { echo "not set: $setting"; echo "$report"; exit 1; }
done

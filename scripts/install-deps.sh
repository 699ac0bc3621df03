#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Vornel needs.
# Quick when everything is present: apt is only asked when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache lld clang libclang-rt-dev
  nlohmann-json3-dev
  liblcms2-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libtiff-dev libwebp-dev
  libpugixml-dev libtbb-dev libhwy-dev
  libraw-dev libraw-bin liblensfun-data-v1
  qt6-base-dev qt6-svg-dev qtkeychain-qt6-dev libsecret-1-0
  libheif-dev libexiv2-dev qt6-image-formats-plugins libicu-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libssl-dev libsqlite3-dev
  bootstrap-icons fonts-ebgaramond desktop-file-utils xdg-utils
  xvfb xauth xdotool
  dbus gnome-keyring
  python3 clang-format clang-tidy
  nodejs npm
)

# What the installed packages are or provide: a package may come inside
# another (npm inside an upstream build of nodejs).
present=$(dpkg-query -W -f='${db:Status-Abbrev}|${Package}, ${Provides}\n' | awk -F'|' '$1 ~ /^ii/ {print $2}' |
  tr ',' '\n' | sed 's/([^)]*)//; s/[[:space:]]//g' | sort -u)
missing=()
for p in "${packages[@]}"; do
  grep -qFx "$p" <<<"$present" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

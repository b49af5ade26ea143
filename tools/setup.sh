#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and their peers need, when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-format lld pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libminizip-dev libagg-dev libpugixml-dev
  libsdl2-dev libx11-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
  libpng-dev libjpeg-dev libgif-dev librsvg2-bin
  gpsbabel gdal-bin unzip libxml2-utils xvfb x11-apps xclip xdotool imagemagick locales
  desktop-file-utils xdg-utils tzdata
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

# The number tests also run under a locale whose decimal separator is a comma.
ensure_comma_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  [[ $(id -u) -eq 0 ]] && command -v localedef >/dev/null && localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
}

if [[ ${#missing[@]} -eq 0 ]]; then
  ensure_comma_locale
  exit 0
fi

command="apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages; run as root: apt-get update && $command" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
$command
ensure_comma_locale

#!/usr/bin/env bash
# Installs every Debian package (and the npm test oracles) the project needs.
# Idempotent: when everything is present it asks no package index and returns at once.
set -euo pipefail

packages=(
  # build tools
  build-essential cmake ninja-build pkg-config git clang-16 libclang-rt-16-dev lld-16 clang-format-16
  # libraries
  libfmt-dev libspdlog-dev libsimdjson-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev
  libsodium-dev zlib1g-dev libre2-dev libglib2.0-dev uuid-dev libcairo2-dev
  libpango1.0-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools libswscale-dev libturbojpeg0-dev libjpeg-dev
  libpng-dev libwebp-dev libsecret-1-dev
  libsdl2-dev
  # fonts (Noto core: the scripts titles and names use that the others lack, Thai, Arabic,
  # Devanagari and more, in 43 MB; CJK would be 91 MB more)
  fonts-dejavu-core fonts-inter fonts-materialdesignicons-webfont fonts-noto-color-emoji fonts-noto-core
  # tests, benchmarks and oracles
  googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool xclip x11-apps yt-dlp b3sum python3
  python3-dissononce python3-xlib protobuf-compiler playerctl dbus-daemon dbus-user-session gnome-keyring
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends nodejs npm
fi

root=$(cd "$(dirname "$0")/.." && pwd)

# npm test oracles: each folder under tools/oracles with a lockfile is installed once.
for dir in "$root"/tools/oracles/*/; do
  [[ -f "$dir/package-lock.json" ]] || continue
  if [[ ! -d "$dir/node_modules" || "$dir/package-lock.json" -nt "$dir/node_modules" ]]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error && touch node_modules)
  fi
done

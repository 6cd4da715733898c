#!/usr/bin/env bash
# Builds SDL2 from Debian's own source package into .deps/sdl2 (git-ignored), as a static library
# that opens its backends (X11, Wayland and libdecor, KMS/DRM, PulseAudio, PipeWire, ALSA, udev,
# D-Bus) at run time. Debian's libSDL2 links all of them: about 50 libraries the loader maps and
# relocates before main, most of which a window on X11 never uses.
# Idempotent: when the library of this version and recipe is there, it fetches and builds nothing.
set -euo pipefail

version=2.26.5   # upstream version of Debian 12's libsdl2; a new one is fetched only if this changes
recipe=1         # bump when the options below change, so every checkout rebuilds
root=$(cd "$(dirname "$0")/.." && pwd)
prefix="$root/.deps/sdl2"
stamp="$prefix/ambro-build.txt"
want="libsdl2 $version recipe $recipe"

if [[ -f "$prefix/lib/libSDL2.a" && -f "$stamp" && "$(head -n 1 "$stamp")" == "$want" ]]; then
  exit 0
fi

echo "build-sdl2: building $want into $prefix"
rm -rf "$prefix"
mkdir -p "$root/.deps"
work=$(mktemp -d "$root/.deps/sdl2-build.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The machine's own Debian sources, as source indexes in a private apt state: nothing under /etc or
# /var is changed.
apt_dirs=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$work/apt/sources"
          -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache")
mkdir -p "$work/apt/sources" "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
for file in /etc/apt/sources.list.d/*.sources; do
  [[ -f "$file" ]] || continue
  sed -E 's/^Types:.*\<deb\>.*$/Types: deb-src/' "$file" >"$work/apt/sources/$(basename "$file")"
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f "$file" ]] || continue
  sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$file" >"$work/apt/sources/$(basename "$file").list"
done
# A third-party entry without source indexes fails the update but not the fetch below.
apt-get "${apt_dirs[@]}" -qq -o APT::Sandbox::User=root update ||
  echo "build-sdl2: some source indexes could not be read; fetching from the others" >&2
(cd "$work" && apt-get "${apt_dirs[@]}" -qq -o APT::Sandbox::User=root source libsdl2 >/dev/null)
source_dir=$(find "$work" -maxdepth 1 -type d -name 'libsdl2-*' | head -n 1)
dsc=$(find "$work" -maxdepth 1 -name 'libsdl2_*.dsc' | head -n 1)
fetched=${dsc##*/libsdl2_}
fetched=${fetched%.dsc}
if [[ "${fetched%%[+-]*}" != "$version" ]]; then
  echo "build-sdl2: Debian serves libsdl2 $fetched, this script builds $version: update its version" >&2
  exit 1
fi

# Upstream's default of loading every backend at run time (Debian turns it off). GL and GLES stay:
# SDL loads them at run time too, and Wayland and KMS/DRM present a window surface through them.
cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_STATIC_PIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF \
  -DSDL_DEPS_SHARED=ON -DSDL_X11_SHARED=ON -DSDL_WAYLAND_SHARED=ON -DSDL_WAYLAND_LIBDECOR_SHARED=ON \
  -DSDL_KMSDRM_SHARED=ON -DSDL_PULSEAUDIO_SHARED=ON -DSDL_PIPEWIRE_SHARED=ON -DSDL_ALSA_SHARED=ON \
  -DSDL_VULKAN=OFF -DSDL_JACK=OFF -DSDL_SNDIO=OFF -DSDL_ESD=OFF -DSDL_ARTS=OFF -DSDL_NAS=OFF \
  -DSDL_LIBSAMPLERATE=OFF -DSDL_DIRECTFB=OFF -DSDL_HIDAPI_LIBUSB=OFF -DSDL_RPATH=OFF \
  -DSDL_VENDOR_INFO="Debian $fetched" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }

# A header missing at build time silently drops its backend: check each one the desktop needs is in.
config="$work/build/include/SDL_config.h"
[[ -f "$config" ]] || config=$(find "$work/build" -name SDL_config.h | head -n 1)
missing=()
for define in SDL_VIDEO_DRIVER_X11_DYNAMIC SDL_VIDEO_DRIVER_X11_XCURSOR SDL_VIDEO_DRIVER_X11_XINPUT2 \
  SDL_VIDEO_DRIVER_X11_XRANDR SDL_VIDEO_DRIVER_X11_XSCRNSAVER SDL_VIDEO_DRIVER_X11_XFIXES \
  SDL_VIDEO_DRIVER_X11_XSHAPE SDL_VIDEO_DRIVER_WAYLAND_DYNAMIC SDL_VIDEO_DRIVER_WAYLAND_DYNAMIC_LIBDECOR \
  SDL_VIDEO_DRIVER_KMSDRM_DYNAMIC SDL_AUDIO_DRIVER_PULSEAUDIO_DYNAMIC SDL_AUDIO_DRIVER_PIPEWIRE_DYNAMIC \
  SDL_AUDIO_DRIVER_ALSA_DYNAMIC HAVE_LIBUDEV_H HAVE_DBUS_DBUS_H HAVE_IBUS_IBUS_H HAVE_FCITX \
  SDL_USE_IME SDL_VIDEO_OPENGL_EGL SDL_VIDEO_OPENGL_GLX SDL_VIDEO_OPENGL_ES2 SDL_VIDEO_RENDER_OGL_ES2; do
  grep -Eq "^#define $define\b" "$config" || missing+=("$define")
done
if ((${#missing[@]})); then
  echo "build-sdl2: SDL was configured without ${missing[*]} (a development package is missing)" >&2
  exit 1
fi

cmake --build "$work/build" --parallel "$(nproc)" >"$work/build.log" 2>&1 || { tail -n 50 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null
echo "$want" >"$stamp"
echo "Debian source package libsdl2 $fetched" >>"$stamp"

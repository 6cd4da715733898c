# SDL2 built by scripts/install-deps.sh (scripts/build-sdl2.sh) from Debian's source package into
# .deps/sdl2: a static library that opens its backends at run time, where Debian's links some 50
# libraries the loader would map before main. Never the system's copy.
set(AMBRO_SDL2_PREFIX ${CMAKE_SOURCE_DIR}/.deps/sdl2)
find_package(SDL2 2.26 CONFIG QUIET GLOBAL PATHS ${AMBRO_SDL2_PREFIX} NO_DEFAULT_PATH)
if(NOT TARGET SDL2::SDL2-static)
  message(FATAL_ERROR "SDL2 is not built in ${AMBRO_SDL2_PREFIX}: run scripts/install-deps.sh")
endif()

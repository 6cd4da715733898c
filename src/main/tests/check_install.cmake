# Installs the build into a scratch prefix and checks that the program, its desktop entry, icon,
# AppStream metadata and search-provider file are there and name each other as the desktop reads them.
# Run with -DBUILD_DIR, -DSOURCE_DIR and -DPREFIX.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component ambro
                RESULT_VARIABLE installed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

# The program's id and the object its search is served at, as the program has them.
file(READ ${SOURCE_DIR}/src/library/app_id.hpp ids)
string(REGEX MATCH "app_id = \"([^\"]+)\"" _ "${ids}")
set(app_id ${CMAKE_MATCH_1})
string(REGEX MATCH "search_provider_path = \"([^\"]+)\"" _ "${ids}")
set(object_path ${CMAKE_MATCH_1})
if(app_id STREQUAL "" OR object_path STREQUAL "")
  message(FATAL_ERROR "src/library/app_id.hpp names no app id or search provider path")
endif()

set(failures "")
function(expect_file path)
  if(NOT EXISTS ${PREFIX}/${path})
    set(failures "${failures}\nmissing: ${path}" PARENT_SCOPE)
  endif()
endfunction()
# Each line must be in the file as written.
function(expect_lines path)
  if(NOT EXISTS ${PREFIX}/${path})
    set(failures "${failures}\nmissing: ${path}" PARENT_SCOPE)
    return()
  endif()
  file(STRINGS ${PREFIX}/${path} lines)
  foreach(line IN LISTS ARGN)
    if(NOT line IN_LIST lines)
      set(failures "${failures}\n${path} lacks the line: ${line}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

expect_file(bin/ambro)
expect_lines(share/applications/${app_id}.desktop "[Desktop Entry]" "Type=Application" "Exec=ambro"
             "Icon=${app_id}")
expect_file(share/icons/hicolor/scalable/apps/${app_id}.svg)
expect_lines(share/metainfo/${app_id}.metainfo.xml "  <id>${app_id}</id>"
             "  <launchable type=\"desktop-id\">${app_id}.desktop</launchable>")
expect_lines(share/gnome-shell/search-providers/${app_id}.search-provider.ini "[Shell Search Provider]"
             "DesktopId=${app_id}.desktop" "BusName=${app_id}" "ObjectPath=${object_path}" "Version=2")

file(REMOVE_RECURSE ${PREFIX})
if(failures)
  message(FATAL_ERROR "the installed layout is not what the desktop reads:${failures}")
endif()
message(STATUS "installed: program, desktop entry, icon, metadata and search provider")

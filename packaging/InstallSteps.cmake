# SPDX-License-Identifier: GPL-3.0-or-later
# Install-time steps, run from cmake_install.cmake with KELVO_PACKAGING (this
# folder) and KELVO_STAGING (a scratch folder in the build tree) set. Paths come
# from the install command, so `cmake --install build --prefix DIR` needs no
# new configure.

set(kelvo_id de.quorvel.kelvo)
set(kelvo_lib "${CMAKE_INSTALL_PREFIX}/lib/kelvo")
include("${KELVO_PACKAGING}/DesktopEntry.cmake")

# The desktop entry names the installed link by its full path: a bin folder made
# by this install is not yet on the PATH of the running session.
function(kelvo_install_entry destination autostart_line)
  kelvo_desktop_entry(entry "${KELVO_PACKAGING}/${kelvo_id}.desktop.in"
                      "${CMAKE_INSTALL_PREFIX}/bin/kelvo" "${autostart_line}")
  # An entry under the id as it was spelt before (de.quorvel.Kelvo) would show
  # the program twice in the menu, or start it twice at login.
  file(REMOVE "$ENV{DESTDIR}${destination}/de.quorvel.Kelvo.desktop")
  file(MAKE_DIRECTORY "${KELVO_STAGING}/${destination}")
  file(WRITE "${KELVO_STAGING}/${destination}/${kelvo_id}.desktop" "${entry}")
  file(INSTALL "${KELVO_STAGING}/${destination}/${kelvo_id}.desktop"
       DESTINATION "${destination}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# Keeps the list the uninstall script works from: every file installed so far,
# with what earlier installs to the same prefix listed.
function(kelvo_record_installed)
  set(list_file "$ENV{DESTDIR}${kelvo_lib}/installed-files")
  set(recorded "")
  if(EXISTS "${list_file}")
    file(STRINGS "${list_file}" recorded)
  endif()
  foreach(path IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    if(NOT "$ENV{DESTDIR}" STREQUAL "")
      string(REPLACE "$ENV{DESTDIR}" "" path "${path}")
    endif()
    list(APPEND recorded "${path}")
  endforeach()
  list(REMOVE_DUPLICATES recorded)
  list(SORT recorded)
  list(JOIN recorded "\n" text)
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${kelvo_lib}")
  file(WRITE "${list_file}" "${text}\n")
endfunction()

if(KELVO_STEP STREQUAL "entry")
  kelvo_install_entry("${CMAKE_INSTALL_PREFIX}/share/applications" "")
  kelvo_record_installed()
elseif(KELVO_STEP STREQUAL "autostart")
  # The XDG base directory rule: $XDG_CONFIG_HOME when it is an absolute path,
  # else ~/.config.
  set(config "$ENV{XDG_CONFIG_HOME}")
  if(NOT IS_ABSOLUTE "${config}")
    set(config "$ENV{HOME}/.config")
  endif()
  kelvo_install_entry("${config}/autostart" "X-GNOME-Autostart-enabled=true\n")
  kelvo_record_installed()
endif()

# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry from its template: the command it starts and any lines added
# at its end (the autostart key).
function(kelvo_desktop_entry result template exec extra_lines)
  file(READ "${template}" entry)
  string(REPLACE "@KELVO_EXEC@" "${exec}" entry "${entry}")
  string(REPLACE "@KELVO_AUTOSTART@\n" "${extra_lines}" entry "${entry}")
  set(${result} "${entry}" PARENT_SCOPE)
endfunction()

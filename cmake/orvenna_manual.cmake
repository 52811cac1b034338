# Writes the manual page of orvenna from its help texts (cmake -P):
#   -DPROGRAM=<orvenna> -DOUTPUT=<orvenna.1> -DVERSION=<version>
# Each text is set verbatim (no filling), under a section of its own.

function(help_text out)
  execute_process(COMMAND ${PROGRAM} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} failed (${status})")
  endif()
  # roff: a backslash is written \e, a minus \-, and a line may not start with a
  # control character.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_text(usage --help)
set(page ".TH ORVENNA 1 \"\" \"Orvenna Designer ${VERSION}\" \"User Commands\"
.SH NAME
orvenna \\- build sketch files with the Orvenna Designer library
.SH SYNOPSIS
.B orvenna
.I COMMAND SKETCH
.RI [ options ]
.SH DESCRIPTION
.nf
${usage}.fi
")
foreach(command render export info)
  help_text(text ${command} --help)
  string(TOUPPER "${command}" title)
  string(APPEND page ".SH \"ORVENNA ${title}\"\n.nf\n${text}.fi\n")
endforeach()
file(WRITE ${OUTPUT} "${page}")

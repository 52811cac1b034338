# Writes the manual page of orvenna-studio from its help text (cmake -P):
#   -DPROGRAM=<orvenna-studio> -DOUTPUT=<orvenna-studio.1> -DVERSION=<version>
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
endif()
# roff: a backslash is written \e, a minus \-, and a line may not start with a
# control character.
string(REPLACE "\\" "\\e" text "${text}")
string(REPLACE "-" "\\-" text "${text}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
file(WRITE ${OUTPUT} ".TH ORVENNA-STUDIO 1 \"\" \"Orvenna Designer ${VERSION}\" \"User Commands\"
.SH NAME
orvenna-studio \\- sketch rounded solids in a window with the Orvenna Designer library
.SH SYNOPSIS
.B orvenna-studio
.RI [ SKETCH ]
.RI [ options ]
.SH DESCRIPTION
.nf
${text}.fi
.SH \"SEE ALSO\"
.BR orvenna (1)
")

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
foreach(command render export info trace batch)
  help_text(text ${command} --help)
  string(TOUPPER "${command}" title)
  string(APPEND page ".SH \"ORVENNA ${title}\"\n.nf\n${text}.fi\n")
endforeach()
help_text(sketch_format help sketch)
string(APPEND page ".SH \"SKETCH FILES\"\n.nf\n${sketch_format}.fi\n")
string(APPEND page ".SH \"EXIT STATUS\"
.TP
0
done
.TP
1
the library failed: it cannot be loaded, made no solid of an outline, refused a
stroke or a build (its work limit among the reasons) or set its error flag; for
batch: some inputs failed (each is recorded in the manifest with its message)
.TP
2
the command line is wrong
.TP
3
the sketch (for trace, the picture) cannot be read or is not valid
.TP
4
the output file cannot be written
.TP
130
stopped by Ctrl+C: while the library adds the strokes or builds the final
surfaces, Ctrl+C cancels its running call (a second one ends the program at once);
a failed or stopped run writes no output file
.SH ENVIRONMENT
.TP
ORVENNA_LIBRARY
the library file to load when no \\-\\-library is given
")
file(WRITE ${OUTPUT} "${page}")

# Writes the guide's velmor8ctl page (PAGE): the tool's own --help, and the JSON documents
# that a few commands write on a freshly powered emulated board, as the tool of this build
# writes them. TOOL is the tool, WORK a folder for the files the commands use, FIRMWARE the
# demo firmware file, NAV the guide's navigation bar.
# cmake -DTOOL=... -DPAGE=... -DWORK=... -DFIRMWARE=... -DNAV=... -P write_tool_page.cmake
foreach(variable TOOL PAGE WORK FIRMWARE NAV)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "write_tool_page.cmake needs -D${variable}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# Relative names, so that the documents name the files as a user's run would.
file(COPY_FILE ${FIRMWARE} ${WORK}/velmor8-demo.iic)

function(escaped text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Runs the tool in WORK; a run that fails stops the build, so no failure reaches the guide.
function(run_tool out)
  execute_process(COMMAND ${TOOL} ${ARGN} WORKING_DIRECTORY ${WORK}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "velmor8ctl ${ARGN} ended with ${status}:\n${errors}${output}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

# The document as the tool wrote it, with the "board" member's value cut down to "{...}".
# Everything inside that member stands deeper than its closing brace, so the first brace at
# the member's own depth after it is the one that closes it.
function(elide_board document out)
  string(FIND "${document}" "\n  \"board\": {" start)
  if(start EQUAL -1)
    set(${out} "${document}" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${document}" 0 ${start} before)
  string(SUBSTRING "${document}" ${start} -1 rest)
  string(FIND "${rest}" "\n  }" end)
  math(EXPR end "${end} + 4")
  string(SUBSTRING "${rest}" ${end} -1 after)
  set(${out} "${before}\n  \"board\": {...}${after}" PARENT_SCOPE)
endfunction()

run_tool(help --help)
escaped("${help}" help)
set(body "<h2 id=\"help\">velmor8ctl --help</h2>\n<pre>${help}</pre>\n")

string(APPEND body "<h2 id=\"documents\">JSON documents</h2>
<p>Each command below ran with <code>--simulate --json</code> on a freshly powered emulated
VMD-A board, one run each, when this guide was built. The <code>\"board\"</code> member is shown
once, for <code>show</code>; the other documents carry the same member, left out here.</p>\n")

# id | what the command shows | its arguments
set(examples
  "list|the boards and bridges attached|list"
  "show|the board's state|show"
  "set|two fields of register 14 set|set IirBandwidth=2 FirRolloff=0"
  "volume|channel 3 to -10 dB|volume 3 -10"
  "mute|the DACs muted|mute on"
  "tone|a short 997 Hz tone on the front pair|tone --hz 997 --channels FL,FR --seconds 0.1"
  "save|the board's state saved|save setup.cfg"
  "load|a settings file put on the board|load setup.cfg"
  "firmware|the demo firmware written to a board with old firmware|--simulate=old-firmware firmware velmor8-demo.iic --yes")
foreach(example IN LISTS examples)
  string(REPLACE "|" ";" parts "${example}")
  list(GET parts 0 id)
  list(GET parts 1 what)
  list(GET parts 2 command)
  separate_arguments(arguments UNIX_COMMAND "${command}")
  if(command MATCHES "^--simulate")
    set(simulate "")
  else()
    set(simulate --simulate)
  endif()
  run_tool(document ${simulate} --json ${arguments})
  if(NOT id STREQUAL "show")
    elide_board("${document}" document)
  endif()
  escaped("${document}" document)
  escaped("${command}" command)
  string(APPEND body "<h3 id=\"${id}\"><code>velmor8ctl --json ${command}</code></h3>\n"
                     "<p>${what}:</p>\n<pre>${document}</pre>\n")
endforeach()

file(READ ${NAV} nav)
file(WRITE ${PAGE} "<!DOCTYPE html>
<html lang=\"en\"><head><meta charset=\"utf-8\">
<title>velmor8ctl reference - Velmor8 user guide</title>
<link rel=\"stylesheet\" href=\"guide.css\"></head>
<body>
${nav}<main>
<h1>velmor8ctl reference</h1>
<p>What the tool of this build says about itself, and what it writes. The build makes this
page by running the tool, so it always matches the tool installed with it.
<a href=\"scripting.html\">Measurement scripting</a> explains how to use it.</p>
${body}</main>
</body></html>
")

# Writes OUT with the checkout's "git describe" as PelvaroVersion; run at every
# build, it rewrites the file only when the description changed, so that the
# program names the commit it was built from without needless rebuilds.
execute_process(COMMAND git describe --always --dirty --tags
                WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE version
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR version STREQUAL "")
  set(version "unknown (not built from a git checkout)")
endif()
set(text "// Made by measure/BuildVersion.cmake at build time.\nextern const char* const PelvaroVersion;\nconst char* const PelvaroVersion = \"${version}\";\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()

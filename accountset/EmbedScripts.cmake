# Writes the account set's T-SQL scripts into a C++ source as raw strings, so
# the library and the acctset tool carry them. Run with -DOUT=<file> and
# -DSCRIPTS=<file|file...> (in their order of running).
set(body "// Generated from accountset/sql; do not edit.\n#include \"accountset/src/embedded.h\"\nnamespace accountset::detail {\nconst std::vector<Script>& EmbeddedScripts() {\n    static const std::vector<Script> scripts = {\n")
string(REPLACE "|" ";" SCRIPTS "${SCRIPTS}")
foreach(f ${SCRIPTS})
  file(READ ${f} text)
  string(FIND "${text}" ")QELSQL\"" bad)
  if(NOT bad EQUAL -1)
    message(FATAL_ERROR "${f} holds the raw-string delimiter")
  endif()
  get_filename_component(name ${f} NAME)
  string(APPEND body "        {\"${name}\", R\"QELSQL(${text})QELSQL\"},\n")
endforeach()
string(APPEND body "    };\n    return scripts;\n}\n}  // namespace accountset::detail\n")
file(WRITE ${OUT}.tmp "${body}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.tmp ${OUT})

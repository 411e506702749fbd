# Script mode: writes INPUT's text as a C++ raw string named SYMBOL into OUTPUT.
file(READ ${INPUT} content)
string(FIND "${content}" ")quorva_text\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter")
endif()
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include <string_view>\nnamespace quorva::embedded {\nextern const std::string_view ${SYMBOL};\nconst std::string_view ${SYMBOL} = R\"quorva_text(${content})quorva_text\";\n}\n")

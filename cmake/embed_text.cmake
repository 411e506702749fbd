# quorva_embed_text(<target> <symbol> <file>): compiles the text of <file> into
# <target> as `quorva::embedded::<symbol>` (a std::string_view), regenerated
# whenever the file changes.
function(quorva_embed_text target symbol file)
  set(out ${QUORVA_GENERATED_DIR}/embedded/${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_text_run.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/embed_text_run.cmake
    COMMENT "Embedding ${symbol}")
  target_sources(${target} PRIVATE ${out})
endfunction()

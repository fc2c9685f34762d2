# One engine layer = one folder = one static library. Its public headers sit in the folder's
# include/ and are all that other targets see; everything else in the folder is private.
# A test or tool that needs the inner headers links <nome>_interno, which adds them.
#
#   talvora_camada(<nome> FONTES a.cpp ... [PUBLICAS alvo ...] [PRIVADAS alvo ...])
function(talvora_camada nome)
  cmake_parse_arguments(PARSE_ARGV 1 C "" "" "FONTES;PUBLICAS;PRIVADAS")
  add_library(${nome} STATIC ${C_FONTES})
  target_include_directories(${nome}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${nome} PUBLIC ${C_PUBLICAS} PRIVATE ${C_PRIVADAS})

  add_library(${nome}_interno INTERFACE)
  target_include_directories(${nome}_interno INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${nome}_interno INTERFACE ${nome})
endfunction()

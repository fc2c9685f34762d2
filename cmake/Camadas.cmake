# One engine layer = one folder = one static library. Its public headers sit in the folder's
# include/ and are all that other targets see; everything else in the folder is private.
# A test or tool that needs the inner headers links <nome>_interno, which adds them.
# Which layers there are, in which order, and which layers each one links come from
# cmake/camadas.txt alone:
#   TALVORA_CAMADAS                  the layers' folders, bottom first
#   TALVORA_CAMADA_<pasta>_PUBLICAS  the layers it links PUBLIC (their folders)
#   TALVORA_CAMADA_<pasta>_PRIVADAS  the layers it links PRIVATE

set(_talvora_lista_camadas ${CMAKE_CURRENT_LIST_DIR}/camadas.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_talvora_lista_camadas})
file(STRINGS ${_talvora_lista_camadas} _talvora_linhas ENCODING UTF-8)
set(TALVORA_CAMADAS)
foreach(_linha IN LISTS _talvora_linhas)
  string(REGEX REPLACE "#.*" "" _linha "${_linha}")
  set(_privadas "")
  string(FIND "${_linha}" "|" _barra)
  if(_barra GREATER -1)
    math(EXPR _depois "${_barra} + 1")
    string(SUBSTRING "${_linha}" ${_depois} -1 _privadas)
    string(SUBSTRING "${_linha}" 0 ${_barra} _linha)
  endif()
  separate_arguments(_publicas UNIX_COMMAND "${_linha}")
  separate_arguments(_privadas UNIX_COMMAND "${_privadas}")
  if(NOT _publicas)
    continue()
  endif()
  list(POP_FRONT _publicas _camada)
  foreach(_usada IN LISTS _publicas _privadas)
    if(NOT _usada IN_LIST TALVORA_CAMADAS)
      message(FATAL_ERROR "${_talvora_lista_camadas}: layer ${_camada} uses ${_usada}, which is not listed above it")
    endif()
  endforeach()
  list(APPEND TALVORA_CAMADAS ${_camada})
  set(TALVORA_CAMADA_${_camada}_PUBLICAS ${_publicas})
  set(TALVORA_CAMADA_${_camada}_PRIVADAS ${_privadas})
endforeach()

# Links the library `alvo` of the current folder's layer to the layers the list gives it.
function(talvora_ligar_camadas alvo)
  get_filename_component(_camada ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(NOT _camada IN_LIST TALVORA_CAMADAS)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR} is not a layer of ${_talvora_lista_camadas}")
  endif()
  list(TRANSFORM TALVORA_CAMADA_${_camada}_PUBLICAS PREPEND talvora_ OUTPUT_VARIABLE _publicas)
  list(TRANSFORM TALVORA_CAMADA_${_camada}_PRIVADAS PREPEND talvora_ OUTPUT_VARIABLE _privadas)
  target_link_libraries(${alvo} PUBLIC ${_publicas} PRIVATE ${_privadas})
endfunction()

#   talvora_camada(talvora_<pasta> FONTES a.cpp ... [PUBLICAS alvo ...] [PRIVADAS alvo ...])
# PUBLICAS and PRIVADAS name outside libraries only; the layers come from the list.
function(talvora_camada nome)
  cmake_parse_arguments(PARSE_ARGV 1 C "" "" "FONTES;PUBLICAS;PRIVADAS")
  get_filename_component(_camada ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(NOT nome STREQUAL "talvora_${_camada}")
    message(FATAL_ERROR "The library of layer ${_camada} is talvora_${_camada}, not ${nome}")
  endif()
  foreach(_alvo IN LISTS C_PUBLICAS C_PRIVADAS)
    string(REGEX REPLACE "^talvora_" "" _outra "${_alvo}")
    if(_outra IN_LIST TALVORA_CAMADAS)
      message(FATAL_ERROR "${nome} links ${_alvo} by hand: the layers a layer uses are written in ${_talvora_lista_camadas}")
    endif()
  endforeach()
  add_library(${nome} STATIC ${C_FONTES})
  target_include_directories(${nome}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${nome} PUBLIC ${C_PUBLICAS} PRIVATE ${C_PRIVADAS})
  talvora_ligar_camadas(${nome})

  add_library(${nome}_interno INTERFACE)
  target_include_directories(${nome}_interno INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${nome}_interno INTERFACE ${nome})
endfunction()

# Fails when the vcpkg manifest's "version" is not the version of project() in the top
# CMakeLists.txt, the one the program shows and the packages carry.
#
#   cmake -DVERSAO=<PROJECT_VERSION> -DMANIFESTO=<vcpkg.json> -P verificar_versao.cmake
file(READ "${MANIFESTO}" _manifesto)
string(JSON _versao ERROR_VARIABLE _erro GET "${_manifesto}" version)
if(_erro)
  message(FATAL_ERROR "${MANIFESTO}: campo \"version\" ausente ou ilegível (${_erro})")
endif()
if(NOT _versao STREQUAL VERSAO)
  message(FATAL_ERROR "${MANIFESTO} tem a versão ${_versao}, mas project(VERSION) é ${VERSAO}")
endif()

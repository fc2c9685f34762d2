// talvora-cli: the converter on the command line. Everything but the two ways a run
// cannot happen (a mistake in the arguments, a failure before the first file) lives in
// the talvora_cli library.
#include <exception>
#include <iostream>

#include "console.hpp"
#include "execucao.hpp"

int main(int argc, char** argv) {
    using namespace talvora;
    plataforma::preparar_console();
    const auto& cancelar = plataforma::interceptar_interrupcoes();
    try {
        return rodar(plataforma::argumentos_utf8(argc, argv), cancelar);
    } catch (const ErroDeUso& e) {
        std::cerr << NOME_PROGRAMA << ": " << e.what() << "\nUse " << NOME_PROGRAMA << " --ajuda para ver as opções.\n";
        return SAIDA_USO;
    } catch (const std::exception& e) {
        std::cerr << NOME_PROGRAMA << ": " << e.what() << "\n";
        return SAIDA_USO;
    }
}

#pragma once
// Everything the window asks of the person and of the desktop: dialogs, message boxes
// and the system's opener. The program uses DialogosQt; tests script the answers.
// Texts and paths are UTF-8. Every call is made on the GUI thread.
#include <optional>
#include <string>
#include <vector>

namespace talvora {

struct FiltroArquivo {
    std::string rotulo;  // "Arquivos XML"
    std::string padrao;  // "*.xml"
};

struct PedidoSalvar {
    std::string titulo;
    std::string pasta_inicial;
    std::string nome_proposto;
    std::string extensao;  // ".pdf", added when the name typed has none
    FiltroArquivo filtro;
};

class Dialogos {
public:
    virtual ~Dialogos() = default;

    // Files chosen, in the dialog's order; empty when cancelled.
    virtual std::vector<std::string> abrir_arquivos(const std::string& titulo, const FiltroArquivo& filtro) = 0;
    // The folder chosen; nothing when cancelled.
    virtual std::optional<std::string> escolher_pasta(const std::string& titulo) = 0;
    // The file to write; nothing when cancelled.
    virtual std::optional<std::string> salvar_arquivo(const PedidoSalvar& pedido) = 0;

    virtual void aviso(const std::string& titulo, const std::string& texto) = 0;
    virtual void erro(const std::string& titulo, const std::string& texto) = 0;
    virtual void informacao(const std::string& titulo, const std::string& texto) = 0;
    // True for "yes".
    virtual bool perguntar(const std::string& titulo, const std::string& texto) = 0;

    // Opens a file or folder with its associated application; failures are not reported.
    virtual void abrir_caminho(const std::string& caminho) = 0;
    // Opens an address in the default web browser; failures are not reported.
    virtual void abrir_endereco(const std::string& endereco) = 0;
};

}  // namespace talvora

#pragma once
// Everything the window asks of the person and of the desktop: dialogs, message boxes
// and the system's opener. The program uses DialogosQt; tests script the answers.
// Texts and paths are UTF-8. Every call is made on the GUI thread.
#include <functional>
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

// Receives, on the GUI thread, why the system could not open a path or an address.
using AoFalharAbertura = std::function<void(const std::string& motivo)>;

class Dialogos {
public:
    virtual ~Dialogos() = default;

    // Files chosen, in the dialog's order; empty when cancelled. The dialogs open in
    // `pasta_inicial`, or where the system's dialog opens by default when it is empty.
    virtual std::vector<std::string> abrir_arquivos(const std::string& titulo, const FiltroArquivo& filtro,
                                                    const std::string& pasta_inicial) = 0;
    // The folder chosen; nothing when cancelled.
    virtual std::optional<std::string> escolher_pasta(const std::string& titulo, const std::string& pasta_inicial) = 0;
    // The file to write; nothing when cancelled.
    virtual std::optional<std::string> salvar_arquivo(const PedidoSalvar& pedido) = 0;

    virtual void aviso(const std::string& titulo, const std::string& texto) = 0;
    virtual void erro(const std::string& titulo, const std::string& texto) = 0;
    virtual void informacao(const std::string& titulo, const std::string& texto) = 0;
    // True for "yes".
    virtual bool perguntar(const std::string& titulo, const std::string& texto) = 0;

    // Opens a file or folder with its associated application, or an address in the default
    // web browser. A failure the system reports, at once or later, reaches `ao_falhar`.
    virtual void abrir_caminho(const std::string& caminho, AoFalharAbertura ao_falhar) = 0;
    virtual void abrir_endereco(const std::string& endereco, AoFalharAbertura ao_falhar) = 0;
};

}  // namespace talvora

#pragma once
// The program's dialogs: Qt's file dialogs and message boxes, the platform opener and
// the desktop's browser. Dialogs are modal to the active window.
#include "dialogos.hpp"

namespace talvora {

class DialogosQt final : public Dialogos {
public:
    std::vector<std::string> abrir_arquivos(const std::string& titulo, const FiltroArquivo& filtro) override;
    std::optional<std::string> escolher_pasta(const std::string& titulo) override;
    std::optional<std::string> salvar_arquivo(const PedidoSalvar& pedido) override;
    void aviso(const std::string& titulo, const std::string& texto) override;
    void erro(const std::string& titulo, const std::string& texto) override;
    void informacao(const std::string& titulo, const std::string& texto) override;
    bool perguntar(const std::string& titulo, const std::string& texto) override;
    void abrir_caminho(const std::string& caminho) override;
    void abrir_endereco(const std::string& endereco) override;
};

}  // namespace talvora

#pragma once
// The program's dialogs: Qt's file dialogs and message boxes, and the system's opener for
// files, folders and web addresses. Dialogs are modal to the active window.
#include "dialogos.hpp"

namespace talvora {

class DialogosQt final : public Dialogos {
public:
    std::vector<std::string> abrir_arquivos(const std::string& titulo, const FiltroArquivo& filtro,
                                            const std::string& pasta_inicial) override;
    std::optional<std::string> escolher_pasta(const std::string& titulo, const std::string& pasta_inicial) override;
    std::optional<std::string> salvar_arquivo(const PedidoSalvar& pedido) override;
    void aviso(const std::string& titulo, const std::string& texto) override;
    void erro(const std::string& titulo, const std::string& texto) override;
    void informacao(const std::string& titulo, const std::string& texto) override;
    bool perguntar(const std::string& titulo, const std::string& texto) override;
    void abrir_caminho(const std::string& caminho, AoFalharAbertura ao_falhar) override;
    void abrir_endereco(const std::string& endereco, AoFalharAbertura ao_falhar) override;
};

}  // namespace talvora

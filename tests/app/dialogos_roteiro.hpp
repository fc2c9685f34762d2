#pragma once
// Dialogs for tests: answers are queued up front, every box and request is recorded.
// A dialog that finds no answer waiting fails the test and answers "cancel".
#include "dialogos.hpp"

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace talvora::teste {

struct Caixa {
    std::string tipo;  // "aviso", "erro", "informacao" or "pergunta"
    std::string titulo;
    std::string texto;
    bool operator==(const Caixa&) const = default;
};
void PrintTo(const Caixa& caixa, std::ostream* saida);

class DialogosRoteiro final : public Dialogos {
public:
    // Answers, taken from the front.
    std::deque<std::vector<std::string>> arquivos;
    std::deque<std::optional<std::string>> pastas;
    std::deque<std::optional<std::string>> destinos;
    std::deque<bool> respostas;
    // When set, every opening of a path or address fails with this reason.
    std::optional<std::string> falha_ao_abrir;

    // What the window asked and did.
    std::vector<std::string> titulos;          // titles of the file and folder dialogs, in order
    std::vector<std::string> pastas_iniciais;  // where the open and folder dialogs started, in order
    std::vector<FiltroArquivo> filtros;
    std::vector<PedidoSalvar> pedidos_salvar;
    std::vector<Caixa> caixas;
    std::vector<std::string> caminhos_abertos;
    std::vector<std::string> enderecos_abertos;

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

}  // namespace talvora::teste

#include "dialogos_roteiro.hpp"

#include <gtest/gtest.h>

namespace talvora::teste {

namespace {

template <typename T>
T _proxima(std::deque<T>& fila, const std::string& pedido, T cancelado) {
    if (fila.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << pedido;
        return cancelado;
    }
    T resposta = std::move(fila.front());
    fila.pop_front();
    return resposta;
}

}  // namespace

void PrintTo(const Caixa& caixa, std::ostream* saida) {
    *saida << caixa.tipo << " [" << caixa.titulo << "] \"" << caixa.texto << '"';
}

std::vector<std::string> DialogosRoteiro::abrir_arquivos(const std::string& titulo, const FiltroArquivo& filtro,
                                                         const std::string& pasta_inicial) {
    titulos.push_back(titulo);
    pastas_iniciais.push_back(pasta_inicial);
    filtros.push_back(filtro);
    return _proxima(arquivos, titulo, std::vector<std::string>{});
}

std::optional<std::string> DialogosRoteiro::escolher_pasta(const std::string& titulo,
                                                           const std::string& pasta_inicial) {
    titulos.push_back(titulo);
    pastas_iniciais.push_back(pasta_inicial);
    return _proxima(pastas, titulo, std::optional<std::string>{});
}

std::optional<std::string> DialogosRoteiro::salvar_arquivo(const PedidoSalvar& pedido) {
    titulos.push_back(pedido.titulo);
    pedidos_salvar.push_back(pedido);
    return _proxima(destinos, pedido.titulo, std::optional<std::string>{});
}

void DialogosRoteiro::aviso(const std::string& titulo, const std::string& texto) {
    caixas.push_back({"aviso", titulo, texto});
}

void DialogosRoteiro::erro(const std::string& titulo, const std::string& texto) {
    caixas.push_back({"erro", titulo, texto});
}

void DialogosRoteiro::informacao(const std::string& titulo, const std::string& texto) {
    caixas.push_back({"informacao", titulo, texto});
}

bool DialogosRoteiro::perguntar(const std::string& titulo, const std::string& texto) {
    caixas.push_back({"pergunta", titulo, texto});
    return _proxima(respostas, texto, false);
}

void DialogosRoteiro::abrir_caminho(const std::string& caminho, AoFalharAbertura ao_falhar) {
    caminhos_abertos.push_back(caminho);
    if (falha_ao_abrir && ao_falhar) ao_falhar(*falha_ao_abrir);
}

void DialogosRoteiro::abrir_endereco(const std::string& endereco, AoFalharAbertura ao_falhar) {
    enderecos_abertos.push_back(endereco);
    if (falha_ao_abrir && ao_falhar) ao_falhar(*falha_ao_abrir);
}

}  // namespace talvora::teste

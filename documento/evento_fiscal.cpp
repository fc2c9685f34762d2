#include "evento_fiscal.hpp"

#include <algorithm>
#include <vector>

#include "arquivos.hpp"
#include "text_utils.hpp"

namespace talvora {

namespace {

std::string _t(const Elemento& pai, std::string_view filho) { return pai.filho(filho).texto_aparado(); }

bool _e_nfe(const Elemento& e, std::string_view local) {
    return e && e.nome_local() == local && e.espaco_nomes() == NFE_NS;
}

// `raiz` itself when it is a `local` with an infEvento, else the first such one below it.
Elemento _com_inf_evento(const Elemento& raiz, std::string_view local) {
    if (_e_nfe(raiz, local) && raiz.filho("infEvento")) return raiz;
    const Elemento abaixo = raiz.buscar(local);
    return abaixo.filho("infEvento") ? abaixo : Elemento();
}

// A sequence number as a number reads it: "01" and "1" are the same event.
std::string_view _sem_zeros(std::string_view n) {
    while (n.size() > 1 && n.front() == '0') n.remove_prefix(1);
    return n;
}

// Whether an answer is the one to this event: the same note, type and sequence number,
// where the answer states them (a refusal may leave them out).
bool _responde(const Elemento& inf_ret, const EventoFiscal& ev) {
    const std::string chave = _t(inf_ret, "chNFe"), tipo = _t(inf_ret, "tpEvento"), seq = _t(inf_ret, "nSeqEvento");
    return (chave.empty() || chave == ev.chave) && (tipo.empty() || tipo == ev.tipo) &&
           (seq.empty() || ev.sequencia.empty() || _sem_zeros(seq) == _sem_zeros(ev.sequencia));
}

// The answers a tree may hold: the root itself, the first one below it (beside the event in
// a procEventoNFe), and every one of a retEnvEvento.
std::vector<Elemento> _respostas(const Elemento& raiz) {
    std::vector<Elemento> lista;
    if (_e_nfe(raiz, "retEvento")) lista.push_back(raiz);
    if (const Elemento ret = raiz.buscar("retEvento")) lista.push_back(ret);
    const Elemento lote = _e_nfe(raiz, "retEnvEvento") ? raiz : raiz.buscar("retEnvEvento");
    for (const Elemento& ret : lote.filhos("retEvento")) lista.push_back(ret);
    return lista;
}

void _ler_resposta(const Elemento& inf_ret, EventoFiscal& ev) {
    ev.respondido = true;
    ev.status = _t(inf_ret, "cStat");
    ev.motivo = _t(inf_ret, "xMotivo");
    ev.protocolo = _t(inf_ret, "nProt");
    ev.registro = _t(inf_ret, "dhRegEvento");
    ev.registrado = evento_registrado(ev.status);
}

std::string _sem_zeros_a_esquerda(std::string_view digitos) { return std::string(_sem_zeros(digitos)); }

}  // namespace


std::optional<EventoFiscal> ler_evento(const Elemento& raiz, const std::string& caminho) {
    EventoFiscal ev;
    ev.caminho = caminho;
    if (const Elemento evento = _com_inf_evento(raiz, "evento")) {
        const Elemento inf = evento.filho("infEvento");
        const Elemento det = inf.filho("detEvento");
        ev.tem_evento = true;
        ev.tipo = _t(inf, "tpEvento");
        ev.descricao = _t(det, "descEvento");
        ev.chave = _t(inf, "chNFe");
        ev.orgao = _t(inf, "cOrgao");
        ev.ambiente = _t(inf, "tpAmb");
        ev.autor = _t(inf, "CNPJ");
        if (ev.autor.empty()) ev.autor = _t(inf, "CPF");
        ev.data = _t(inf, "dhEvento");
        ev.sequencia = _t(inf, "nSeqEvento");
        ev.correcao = _t(det, "xCorrecao");
        ev.condicoes_uso = _t(det, "xCondUso");
        ev.justificativa = _t(det, "xJust");
        ev.protocolo_nota = _t(det, "nProt");
        for (const Elemento& ret : _respostas(raiz))
            if (_responde(ret.filho("infEvento"), ev)) {
                _ler_resposta(ret.filho("infEvento"), ev);
                break;
            }
        return ev;
    }
    // An answer alone says which note, type and sequence it registers, and nothing more.
    const Elemento ret = _com_inf_evento(raiz, "retEvento");
    if (!ret) return std::nullopt;
    const Elemento inf = ret.filho("infEvento");
    ev.tipo = _t(inf, "tpEvento");
    ev.descricao = _t(inf, "xEvento");
    ev.chave = _t(inf, "chNFe");
    ev.orgao = _t(inf, "cOrgao");
    ev.ambiente = _t(inf, "tpAmb");
    ev.sequencia = _t(inf, "nSeqEvento");
    _ler_resposta(inf, ev);
    return ev;
}

ArquivoFiscal carregar_arquivo_fiscal(const std::string& caminho) {
    return carregar_arquivo_fiscal_de_bytes(caminho, plataforma::ler_arquivo_regular(caminho, TAMANHO_MAXIMO_XML));
}

ArquivoFiscal carregar_arquivo_fiscal_de_bytes(const std::string& caminho, std::string bytes) {
    DocumentoFiscal doc = analisar_documento(caminho, std::move(bytes));
    const Elemento raiz = doc.root.raiz();
    // A note is a note whatever events it carries; only a file without one can be an event.
    if (!_find_recursive(raiz, "infNFe"))
        if (std::optional<EventoFiscal> evento = ler_evento(raiz, caminho)) return std::move(*evento);
    classificar_documento(doc);
    return doc;
}

std::string nome_evento(std::string_view tipo) {
    static constexpr std::pair<std::string_view, std::string_view> NOMES[] = {
        {"110110", "carta de correção"},
        {"110111", "cancelamento"},
        {"110112", "cancelamento por substituição"},
        {"110140", "EPEC"},
        {"210200", "confirmação da operação"},
        {"210210", "ciência da operação"},
        {"210220", "desconhecimento da operação"},
        {"210240", "operação não realizada"},
    };
    for (const auto& [codigo, nome] : NOMES)
        if (codigo == tipo) return std::string(nome);
    return "evento " + std::string(tipo.empty() ? std::string_view("sem tipo") : tipo);
}

void juntar_sequencias(std::vector<std::string>& seqs, const std::vector<std::string>& mais) {
    seqs.insert(seqs.end(), mais.begin(), mais.end());
    for (std::string& s : seqs) s = std::string(_sem_zeros(aparar(s)));
    const auto menor = [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;  // digits: the shorter is smaller
    };
    std::sort(seqs.begin(), seqs.end(), menor);
    seqs.erase(std::unique(seqs.begin(), seqs.end()), seqs.end());
}

std::string numero_da_chave(std::string_view chave) {
    return chave.size() == 44 && so_digitos(chave) ? _sem_zeros_a_esquerda(chave.substr(25, 9)) : std::string();
}

std::string serie_da_chave(std::string_view chave) {
    return chave.size() == 44 && so_digitos(chave) ? _sem_zeros_a_esquerda(chave.substr(22, 3)) : std::string();
}

}  // namespace talvora

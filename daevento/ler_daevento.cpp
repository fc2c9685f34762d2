// Reading the printed event's record: names, dates and identifiers formatted once, so that
// drawing never meets a malformed field.
#include <string_view>

#include "daevento.hpp"
#include "formatting.hpp"
#include "text_utils.hpp"

namespace talvora {

namespace {

struct _Tipo {
    std::string_view codigo, titulo, descricao;
};

// The events printed by name, with what the event means for a type whose file holds no text
// of its own to print.
constexpr _Tipo TIPOS[] = {
    {"110110", "CARTA DE CORREÇÃO ELETRÔNICA", ""},
    {"110111", "CANCELAMENTO", "Cancelamento da nota fiscal pelo seu emitente."},
    {"110112", "CANCELAMENTO POR SUBSTITUIÇÃO",
     "Cancelamento da NFC-e pelo seu emitente por ter sido substituída por outra nota."},
    {"110140", "EPEC - EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA",
     "Registro prévio da NF-e emitida em contingência, feito pelo emitente enquanto a autorização "
     "não pôde ser obtida; a NF-e deve ser transmitida para autorização assim que possível."},
    {"210200", "CONFIRMAÇÃO DA OPERAÇÃO",
     "O destinatário confirma que a operação descrita na NF-e ocorreu e que recebeu as mercadorias "
     "ou os serviços."},
    {"210210", "CIÊNCIA DA OPERAÇÃO",
     "O destinatário declara ter conhecimento da emissão da NF-e, sem ainda se manifestar sobre a "
     "realização da operação."},
    {"210220", "DESCONHECIMENTO DA OPERAÇÃO",
     "O destinatário declara desconhecer a operação descrita na NF-e, que não foi por ele solicitada."},
    {"210240", "OPERAÇÃO NÃO REALIZADA",
     "O destinatário declara que a operação descrita na NF-e, embora por ele conhecida, não se realizou."},
};

const _Tipo* _tipo(std::string_view codigo) {
    for (const _Tipo& t : TIPOS)
        if (t.codigo == codigo) return &t;
    return nullptr;
}

std::string _maiusculas(std::string_view texto) {
    std::string s(texto);
    for (char& c : s) c = maiuscula_ascii(c);
    return s;
}

std::string _data(std::string_view campo, const std::string& valor) { return fmt_data(exigir_data(campo, valor)); }

// The issuer of the note is in its key (positions 7 to 20): a CNPJ, or a CPF after three
// zeros (an issuer with a CPF), which fmt_cpf_cnpj prints as a CNPJ of those digits.
std::string _emitente_da_chave(std::string_view chave) {
    if (chave.size() != 44 || !so_digitos(chave)) return {};
    return std::string(chave.substr(6, 14));
}

}  // namespace

DadosDaevento ler_daevento(const EventoFiscal& ev) {
    DadosDaevento d;
    const _Tipo* tipo = _tipo(ev.tipo);
    if (tipo)
        d.titulo = std::string(tipo->titulo);
    else if (!ev.descricao.empty())
        d.titulo = _maiusculas(ev.descricao);
    else
        d.titulo = "EVENTO " + ev.tipo;
    d.modelo = ev.chave.size() == 44 && ev.chave.substr(20, 2) == "65" ? "NFC-e" : "NF-e";
    d.chave = ev.chave;
    d.chave_formatada = fmt_chave(ev.chave);
    d.numero = ev.nota_numero;
    d.serie = ev.nota_serie;
    // The note's issuer as its key states it; the event's author (the issuer for its own
    // events, the recipient for a manifestation) as the event does.
    const std::string emitente = _emitente_da_chave(ev.chave);
    d.emitente = fmt_cpf_cnpj(emitente.empty() ? ev.autor : emitente);
    d.autor = fmt_cpf_cnpj(ev.autor);
    d.tipo = ev.tipo;
    d.sequencia = ev.sequencia;
    d.data = _data("dhEvento", ev.data);
    d.orgao = ev.orgao;
    d.protocolo = ev.protocolo;
    d.registro = _data("dhRegEvento", ev.registro);
    if (ev.respondido) d.situacao = ev.motivo.empty() ? ev.status : ev.status + " - " + ev.motivo;
    d.registrado = ev.registrado;
    d.homologacao = ev.ambiente == "2";
    d.protocolo_nota = ev.protocolo_nota;

    if (ev.tipo == EVENTO_CARTA_CORRECAO) {
        d.textos.push_back({"CORREÇÃO", ev.correcao});
        if (!ev.condicoes_uso.empty()) d.textos.push_back({"CONDIÇÕES DE USO", ev.condicoes_uso});
        return d;
    }
    if (!ev.justificativa.empty()) d.textos.push_back({"JUSTIFICATIVA", ev.justificativa});
    if (ev.tipo != EVENTO_CANCELAMENTO) {
        std::string descricao = tipo && !tipo->descricao.empty() ? std::string(tipo->descricao) : ev.descricao;
        if (!descricao.empty()) d.textos.push_back({"DESCRIÇÃO", std::move(descricao)});
    }
    return d;
}

}  // namespace talvora

#include "notas_fuzz.hpp"

#include <array>

#include "campos_fuzz.hpp"

namespace talvora::fuzz {

namespace {

using teste::NotaFixture;

using Aplicar = void (*)(NotaFixture&, std::string&&);

// Item fields go into the first item, which is then copied as many times as asked.
constexpr std::array<Aplicar, 42> CAMPOS = {
    [](NotaFixture& n, std::string&& v) { n.itens[0].descricao = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.itens[0].quantidade = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.itens[0].valor_unitario = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.itens[0].valor_total = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.itens[0].unidade = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.itens[0].codigo = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.itens[0].inf_ad_prod = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.emit_nome = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.emit_cnpj = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.emit_ie = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.emit_lgr = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.emit_nro = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.emit_bairro = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.emit_mun = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.emit_uf = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.dh_emi = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.numero = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.serie = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.chave = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.v_prod = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.v_desc = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.v_nf = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.v_tot_trib = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.pagamentos[0].tpag = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.pagamentos[0].vpag = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.v_troco = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.dest->cpf = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.dest->cnpj = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.dest->nome = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.tp_amb = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.qr_code = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.url_chave = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.n_prot = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.dh_recbto = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.c_stat = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.infcpl = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.nat_op = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.tp_emis = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.extra_ide = elemento_xml("dhCont", v) + elemento_xml("xJust", v); },
    [](NotaFixture& n, std::string&& v) { n.itens[0].ncm = std::move(v); },
    [](NotaFixture& n, std::string&& v) { n.itens[0].cfop = std::move(v); },
    [](NotaFixture& n, std::string&& v) {
        n.extra_infnfe = "<cobr><fat>" + elemento_xml("nFat", "1") + elemento_xml("vOrig", n.v_nf) +
                         elemento_xml("vLiq", n.v_nf) + "</fat><dup>" + elemento_xml("nDup", "001") +
                         elemento_xml("dVenc", v) + elemento_xml("vDup", v) + "</dup></cobr>";
    },
};

} // namespace

teste::NotaFixture nota_dos_campos(teste::NotaFixture n, std::string_view dados) {
    const unsigned char c0 = dados.size() > 0 ? static_cast<unsigned char>(dados[0]) : 0;
    const unsigned char c1 = dados.size() > 1 ? static_cast<unsigned char>(dados[1]) : 0;
    dados.remove_prefix(std::min<std::size_t>(dados.size(), 2));

    // Every optional part present while the fields are applied, so that each one lands;
    // the control bytes then take parts away.
    if (n.itens.empty()) n.itens.emplace_back();
    if (n.pagamentos.empty()) n.pagamentos.emplace_back();
    if (!n.dest) n.dest = teste::DestFixture{"12345678901", "", "CONSUMIDOR"};
    if (!n.tp_amb) n.tp_amb = "2";
    if (!n.v_tot_trib) n.v_tot_trib = "1.00";
    if (!n.v_troco) n.v_troco = "0.00";
    if (!n.qr_code) n.qr_code = "https://nfce.exemplo/qrcode?p=1";
    if (!n.url_chave) n.url_chave = "nfce.exemplo";

    const auto campos = dividir_campos(dados);
    for (std::size_t i = 0; i < campos.size() && i < CAMPOS.size(); ++i) CAMPOS[i](n, texto_xml(campos[i]));

    const teste::ItemFixture item = n.itens.front();
    n.itens.assign(1 + (c0 & 0x3F), item);
    if (c0 & 0x40) n.dest.reset();
    if (c0 & 0x80) n.com_protocolo = false;
    if (c1 & 0x01) n.tp_amb.reset();
    if (c1 & 0x02) n.qr_code.reset();
    if (c1 & 0x04) n.url_chave.reset();
    if (c1 & 0x08) n.v_tot_trib.reset();
    if (c1 & 0x10) n.v_troco.reset();
    if (c1 & 0x20) n.com_pag = false;
    if (c1 & 0x40) n.itens.front().sem_prod = true;
    return n;
}

} // namespace talvora::fuzz

#include "notas_fuzz.hpp"

#include <algorithm>
#include <array>

#include "campos_fuzz.hpp"

namespace talvora::fuzz {

namespace {

using teste::NotaFixture;

// What the fixture builder cannot vary, kept as XML already escaped.
struct Extras {
    std::string transp;    // replaces the fixture's fixed transp
    std::string inf_adic;  // appended inside infAdic
    std::string eventos;   // beside the note in nfeProc
};

struct Documento {
    NotaFixture nota;
    Extras extras;
};

using Aplicar = void (*)(Documento&, std::string&&);

#define ITEM(campo) [](Documento& d, std::string&& v) { d.nota.itens[0].campo = std::move(v); }
#define NOTA(campo) [](Documento& d, std::string&& v) { d.nota.campo = std::move(v); }

constexpr auto CAMPOS = std::to_array<Aplicar>({
    ITEM(descricao),
    ITEM(quantidade),
    ITEM(valor_unitario),
    ITEM(valor_total),
    ITEM(unidade),
    ITEM(codigo),
    ITEM(inf_ad_prod),
    NOTA(emit_nome),
    NOTA(emit_cnpj),
    NOTA(emit_ie),
    NOTA(emit_lgr),
    NOTA(emit_nro),
    NOTA(emit_bairro),
    NOTA(emit_mun),
    NOTA(emit_uf),
    NOTA(dh_emi),
    NOTA(numero),
    NOTA(serie),
    NOTA(chave),
    NOTA(v_prod),
    NOTA(v_desc),
    NOTA(v_nf),
    NOTA(v_tot_trib),
    [](Documento& d, std::string&& v) { d.nota.pagamentos[0].tpag = std::move(v); },
    [](Documento& d, std::string&& v) { d.nota.pagamentos[0].vpag = std::move(v); },
    NOTA(v_troco),
    [](Documento& d, std::string&& v) { d.nota.dest->cpf = std::move(v); },
    [](Documento& d, std::string&& v) { d.nota.dest->cnpj = std::move(v); },
    [](Documento& d, std::string&& v) { d.nota.dest->nome = std::move(v); },
    NOTA(tp_amb),
    NOTA(qr_code),
    NOTA(url_chave),
    NOTA(n_prot),
    NOTA(dh_recbto),
    NOTA(c_stat),
    NOTA(infcpl),
    NOTA(nat_op),
    NOTA(tp_emis),
    [](Documento& d, std::string&& v) { d.nota.extra_ide = elemento_xml("dhCont", v) + elemento_xml("xJust", v); },
    ITEM(ncm),
    ITEM(cfop),
    [](Documento& d, std::string&& v) {
        d.nota.extra_infnfe = "<cobr><fat>" + elemento_xml("nFat", "1") + elemento_xml("vOrig", d.nota.v_nf) +
                              elemento_xml("vLiq", d.nota.v_nf) + "</fat><dup>" + elemento_xml("nDup", "001") +
                              elemento_xml("dVenc", v) + elemento_xml("vDup", v) + "</dup></cobr>";
    },
    // The DANFE's transport, additional information and events.
    [](Documento& d, std::string&& v) { d.extras.transp += elemento_xml("modFrete", v); },
    [](Documento& d, std::string&& v) {
        d.extras.transp += "<transporta>" + elemento_xml("CNPJ", v) + elemento_xml("xNome", v) + elemento_xml("IE", v) +
                           elemento_xml("xEnder", v) + elemento_xml("xMun", v) + elemento_xml("UF", v) +
                           "</transporta>";
    },
    [](Documento& d, std::string&& v) {
        d.extras.transp += "<veicTransp>" + elemento_xml("placa", v) + elemento_xml("UF", v) + elemento_xml("RNTC", v) +
                           "</veicTransp>";
    },
    [](Documento& d, std::string&& v) {
        d.extras.transp += "<vol>" + elemento_xml("qVol", v) + elemento_xml("esp", v) + elemento_xml("marca", v) +
                           elemento_xml("nVol", v) + elemento_xml("pesoL", v) + elemento_xml("pesoB", v) + "</vol>";
    },
    [](Documento& d, std::string&& v) { d.extras.inf_adic += elemento_xml("infAdFisco", v); },
    [](Documento& d, std::string&& v) {
        d.extras.inf_adic +=
            "<obsCont xCampo=\"" + teste::escapar_xml(v) + "\">" + elemento_xml("xTexto", v) + "</obsCont>";
    },
    [](Documento& d, std::string&& v) {
        d.extras.eventos += "<procEventoNFe><evento><infEvento>" + elemento_xml("chNFe", d.nota.chave) +
                            elemento_xml("tpEvento", v) + "</infEvento></evento></procEventoNFe>";
    },
    // Added later, so that earlier inputs keep their meaning: an answered cancellation,
    // referenced documents, places, phones, many duplicatas and volumes.
    [](Documento& d, std::string&& v) { d.extras.eventos += teste::evento_processado(d.nota.chave, "110111", v); },
    [](Documento& d, std::string&& v) {
        std::string grupos;
        for (const char* grupo : {"refNF", "refNFP"})
            grupos += std::string("<NFref><") + grupo + ">" + elemento_xml("cUF", v) + elemento_xml("AAMM", v) +
                      elemento_xml("CNPJ", v) + elemento_xml("IE", v) + elemento_xml("mod", v) +
                      elemento_xml("serie", v) + elemento_xml("nNF", v) + "</" + grupo + "></NFref>";
        d.nota.extra_ide += "<NFref>" + elemento_xml("refNFe", v) + "</NFref><NFref>" + elemento_xml("refCTe", v) +
                            "</NFref>" + grupos + "<NFref><refECF>" + elemento_xml("mod", v) + elemento_xml("nECF", v) +
                            elemento_xml("nCOO", v) + "</refECF></NFref>";
    },
    [](Documento& d, std::string&& v) {
        for (const char* local : {"retirada", "entrega"})
            d.nota.apos_dest += std::string("<") + local + ">" + elemento_xml("CPF", v) + elemento_xml("xNome", v) +
                                elemento_xml("xLgr", v) + elemento_xml("nro", v) + elemento_xml("xBairro", v) +
                                elemento_xml("xMun", v) + elemento_xml("UF", v) + elemento_xml("CEP", v) +
                                elemento_xml("fone", v) + elemento_xml("email", v) + "</" + local + ">";
    },
    NOTA(emit_fone),
    NOTA(dest_fone),
    [](Documento& d, std::string&& v) {
        // As many duplicatas as the value has bytes, up to 300.
        d.nota.cobr = "<cobr>";
        for (std::size_t i = 0; i < std::min<std::size_t>(v.size(), 300); ++i)
            d.nota.cobr +=
                "<dup>" + elemento_xml("nDup", v) + elemento_xml("dVenc", v) + elemento_xml("vDup", v) + "</dup>";
        d.nota.cobr += "</cobr>";
    },
    [](Documento& d, std::string&& v) {
        for (int i = 0; i < 6; ++i)
            d.extras.transp +=
                "<vol>" + elemento_xml("qVol", v) + elemento_xml("esp", v) + elemento_xml("pesoB", v) + "</vol>";
    },
    // Added after those: the receipt's charges, payment description, foreign consumer,
    // issuer's CPF and address complement, and the layout version (3.10 repeats pag).
    NOTA(v_frete),
    NOTA(v_seg),
    NOTA(v_outro),
    [](Documento& d, std::string&& v) { d.nota.pagamentos[0].xpag = std::move(v); },
    [](Documento& d, std::string&& v) { d.nota.dest->id_estrangeiro = std::move(v); },
    NOTA(emit_cpf),
    NOTA(emit_cpl),
    NOTA(versao),
});

#undef ITEM
#undef NOTA

void _substituir(std::string& xml, std::string_view de, std::string_view para) {
    const std::size_t pos = xml.find(de);
    if (pos != std::string::npos) xml.replace(pos, de.size(), para);
}

}  // namespace

std::string xml_dos_campos(teste::NotaFixture base, std::string_view dados) {
    const unsigned char c0 = dados.size() > 0 ? static_cast<unsigned char>(dados[0]) : 0;
    const unsigned char c1 = dados.size() > 1 ? static_cast<unsigned char>(dados[1]) : 0;
    dados.remove_prefix(std::min<std::size_t>(dados.size(), 2));

    // Every optional part present while the fields are applied, so that each one lands;
    // the control bytes then take parts away.
    Documento d{std::move(base), {}};
    NotaFixture& n = d.nota;
    if (n.itens.empty()) n.itens.emplace_back();
    if (n.pagamentos.empty()) n.pagamentos.emplace_back();
    if (!n.dest) n.dest = teste::DestFixture{"12345678901", "", "CONSUMIDOR"};
    if (!n.tp_amb) n.tp_amb = "2";
    if (!n.v_tot_trib) n.v_tot_trib = "1.00";
    if (!n.v_troco) n.v_troco = "0.00";
    if (!n.qr_code) n.qr_code = "https://nfce.exemplo/qrcode?p=1";
    if (!n.url_chave) n.url_chave = "nfce.exemplo";

    const auto campos = dividir_campos(dados);
    for (std::size_t i = 0; i < campos.size() && i < CAMPOS.size(); ++i) CAMPOS[i](d, texto_xml(campos[i]));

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

    if (!d.extras.inf_adic.empty() && n.infcpl.empty()) n.infcpl = "-";
    n.extra_raiz += d.extras.eventos;
    std::string xml = teste::gerar_xml(n);
    if (!d.extras.transp.empty())
        _substituir(xml, "<transp><modFrete>9</modFrete></transp>", "<transp>" + d.extras.transp + "</transp>");
    _substituir(xml, "</infCpl></infAdic>", "</infCpl>" + d.extras.inf_adic + "</infAdic>");
    return xml;
}

}  // namespace talvora::fuzz

#include "nota.hpp"

#include "campos.hpp"
#include "erro.hpp"
#include "formatting.hpp"
#include "text_utils.hpp"

namespace talvora::danfe {

namespace {

std::string _t(const Elemento& e) { return e.texto_aparado(); }
std::string _t(const Elemento& pai, std::string_view filho) { return pai.filho(filho).texto_aparado(); }

// Numbers and dates the DANFE prints are checked as they are read: a malformed one fails the
// document, naming its field, instead of reaching the page.
std::string _valor_de(const Elemento& e, std::string_view campo) { return exigir_decimal(campo, _t(e)); }
std::string _valor(const Elemento& pai, std::string_view filho) { return exigir_decimal(filho, _t(pai, filho)); }
std::string _data(const Elemento& pai, std::string_view filho) { return exigir_data(filho, _t(pai, filho)); }

// The first of the alternative children that has text (CNPJ or CPF, dhEmi or dEmi...).
std::string _primeiro(const Elemento& pai, std::initializer_list<std::string_view> filhos) {
    for (std::string_view f : filhos) {
        std::string v = _t(pai, f);
        if (!v.empty()) return v;
    }
    return {};
}

// Every run of Unicode white space (line breaks and indentation included) as one blank.
std::string _colapsar_espacos(std::string_view texto) {
    texto = aparar(texto);
    std::string r;
    r.reserve(texto.size());
    bool espaco = false;
    for (std::size_t pos = 0; pos < texto.size();) {
        const std::size_t ini = pos;
        if (espaco_unicode(ler_codepoint(texto, pos))) {
            espaco = true;
            continue;
        }
        if (espaco) r += ' ';
        espaco = false;
        r.append(texto.substr(ini, pos - ini));
    }
    return r;
}

std::string _livre(const Elemento& pai, std::string_view filho) { return _colapsar_espacos(_t(pai, filho)); }

Endereco _endereco(const Elemento& e) {
    return {_t(e, "xLgr"), _t(e, "nro"), _t(e, "xCpl"), _t(e, "xBairro"),
            _t(e, "xMun"), _t(e, "UF"),  _t(e, "CEP"),  _t(e, "fone")};
}

Participante _participante(const Elemento& e, std::string_view endereco) {
    Participante p;
    p.documento = _primeiro(e, {"CNPJ", "CPF"});
    if (p.documento.empty() && e.filho("idEstrangeiro")) {
        p.estrangeiro = true;
        p.documento = _t(e, "idEstrangeiro");
    }
    p.nome = _t(e, "xNome");
    p.fantasia = _t(e, "xFant");
    p.ie = _t(e, "IE");
    p.iest = _t(e, "IEST");
    p.im = _t(e, "IM");
    p.endereco = _endereco(e.filho(endereco));
    return p;
}

std::optional<Local> _local(const Elemento& e) {
    if (!e) return std::nullopt;
    Local l;
    l.documento = _t(e, "CNPJ");
    if (l.documento.empty() && e.filho("CPF")) {
        l.cpf = true;
        l.documento = _t(e, "CPF");
    }
    l.nome = _t(e, "xNome");
    l.ie = _t(e, "IE");
    l.email = _t(e, "email");
    l.pais = _t(e, "xPais");
    l.endereco = _endereco(e);
    return l;
}

std::vector<Referencia> _referencias(const Elemento& ide) {
    std::vector<Referencia> refs;
    for (const Elemento& nf_ref : ide.filhos("NFref")) {
        for (std::string_view grupo : {"refNFe", "refNFeSig", "refCTe"})
            if (const Elemento e = nf_ref.filho(grupo)) {
                Referencia r;
                r.grupo = grupo;
                r.chave = _t(e);
                refs.push_back(std::move(r));
            }
        for (std::string_view grupo : {"refNF", "refNFP"})
            if (const Elemento e = nf_ref.filho(grupo)) {
                Referencia r;
                r.grupo = grupo;
                r.c_uf = _t(e, "cUF");
                r.aamm = _t(e, "AAMM");
                r.documento = _t(e, "CNPJ");
                if (r.documento.empty() && e.filho("CPF")) {
                    r.cpf = true;
                    r.documento = _t(e, "CPF");
                }
                r.ie = _t(e, "IE");
                r.modelo = _t(e, "mod");
                r.serie = _t(e, "serie");
                r.numero = _t(e, "nNF");
                refs.push_back(std::move(r));
            }
        if (const Elemento e = nf_ref.filho("refECF")) {
            Referencia r;
            r.grupo = "refECF";
            r.modelo = _t(e, "mod");
            r.n_ecf = _t(e, "nECF");
            r.n_coo = _t(e, "nCOO");
            refs.push_back(std::move(r));
        }
    }
    return refs;
}

Item _item(const Elemento& det) {
    const Elemento prod = det.filho("prod");
    const Elemento imposto = det.filho("imposto");
    // ICMS holds exactly one group (ICMS00, ICMS10, ICMSSN102...); a search below it
    // finds that group's fields whatever its name.
    const Elemento icms = imposto.filho("ICMS");
    const Elemento ipi = imposto.filho("IPI").filho("IPITrib");
    Item it;
    it.codigo = _t(prod, "cProd");
    it.descricao = _t(prod, "xProd");
    it.ncm = _t(prod, "NCM");
    std::string cst = _t(icms.buscar("CST"));
    if (cst.empty()) cst = _t(icms.buscar("CSOSN"));
    it.cst = cst.empty() ? std::string() : _t(icms.buscar("orig")) + cst;
    it.cfop = _t(prod, "CFOP");
    it.unidade = _t(prod, "uCom");
    it.quantidade = _valor(prod, "qCom");
    it.valor_unitario = _valor(prod, "vUnCom");
    it.valor_total = _valor(prod, "vProd");
    it.bc_icms = _valor_de(icms.buscar("vBC"), "vBC");
    it.valor_icms = _valor_de(icms.buscar("vICMS"), "vICMS");
    it.aliq_icms = _valor_de(icms.buscar("pICMS"), "pICMS");
    it.valor_ipi = _valor(ipi, "vIPI");
    it.aliq_ipi = _valor(ipi, "pIPI");
    it.inf_ad_prod = _livre(det, "infAdProd");
    return it;
}

Transporte _transporte(const Elemento& transp) {
    Transporte t;
    t.mod_frete = _t(transp, "modFrete");
    const Elemento transporta = transp.filho("transporta");
    t.transportadora.documento = _primeiro(transporta, {"CNPJ", "CPF"});
    t.transportadora.nome = _t(transporta, "xNome");
    t.transportadora.ie = _t(transporta, "IE");
    t.transportadora.endereco.logradouro = _t(transporta, "xEnder");
    t.transportadora.endereco.municipio = _t(transporta, "xMun");
    t.transportadora.endereco.uf = _t(transporta, "UF");
    const Elemento veiculo = transp.filho("veicTransp");
    t.placa = _t(veiculo, "placa");
    t.uf_veiculo = _t(veiculo, "UF");
    t.rntc = _t(veiculo, "RNTC");
    for (const Elemento& v : transp.filhos("vol"))
        t.volumes.push_back(
            {_t(v, "qVol"), _t(v, "esp"), _t(v, "marca"), _t(v, "nVol"), _valor(v, "pesoB"), _valor(v, "pesoL")});
    return t;
}

bool _positivo(std::string_view decimal) {
    decimal = aparar(decimal);
    if (decimal.empty() || decimal.front() == '-') return false;
    for (char c : decimal)
        if (digito_ascii(c) && c != '0') return true;
    return false;
}

// Right-aligned in `largura` characters with leading zeros; keeps the rightmost ones when longer.
std::string _zeros_a_esquerda(std::string_view s, std::size_t largura) {
    if (s.size() >= largura) return std::string(s.substr(s.size() - largura));
    return std::string(largura - s.size(), '0') + std::string(s);
}

// vNF in cents, digits only: "1234.5" gives "123450".
std::string _centavos(std::string_view valor) {
    valor = aparar(valor);
    std::string inteiro, fracao;
    const std::size_t ponto = valor.find('.');
    for (char c : valor.substr(0, ponto))
        if (digito_ascii(c)) inteiro += c;
    if (ponto != std::string_view::npos)
        for (char c : valor.substr(ponto + 1))
            if (digito_ascii(c)) fracao += c;
    fracao.resize(2, '0');
    return inteiro + fracao;
}

}  // namespace

char digito_modulo11(std::string_view digitos) {
    int soma = 0;
    int peso = 2;
    for (std::size_t i = digitos.size(); i-- > 0;) {
        soma += (static_cast<unsigned char>(digitos[i]) - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? '0' : static_cast<char>('0' + (11 - resto));
}

Nota ler_nota(const Elemento& raiz, const SituacaoNota& situacao) {
    const Elemento inf = raiz.buscar("infNFe");
    if (!inf) throw XmlInvalido("Não parece ser um XML de NFe (tag infNFe não encontrada)");
    const Elemento ide = inf.filho("ide");
    if (!ide) throw XmlInvalido("Tag <ide> não encontrada no XML");
    const std::string modelo = _t(ide, "mod");
    if (modelo != "55")
        throw XmlInvalido("O DANFE é só para NF-e modelo 55 (mod=" + (modelo.empty() ? std::string("?") : modelo) +
                          ")");

    Nota n;
    const Elemento prot = raiz.buscar("protNFe").filho("infProt");
    n.chave = chave_de_acesso(inf);
    if (n.chave.empty()) n.chave = _t(prot, "chNFe");

    n.c_uf = _t(ide, "cUF");
    n.nat_op = _t(ide, "natOp");
    n.serie = _t(ide, "serie");
    n.numero = _t(ide, "nNF");
    n.dh_emi = _data(ide, "dhEmi");
    if (n.dh_emi.empty()) n.dh_emi = _data(ide, "dEmi");
    n.dh_sai_ent = _data(ide, "dhSaiEnt");
    if (n.dh_sai_ent.empty()) {
        // Layouts before 3.10 split the date and the time.
        n.dh_sai_ent = _data(ide, "dSaiEnt");
        const std::string hora = _t(ide, "hSaiEnt");
        if (!n.dh_sai_ent.empty() && !hora.empty()) {
            n.dh_sai_ent += "T" + hora;
            if (!data_valida(n.dh_sai_ent)) throw XmlInvalido("data/hora inválida em hSaiEnt: '" + hora + "'");
        }
    }
    n.tp_nf = _t(ide, "tpNF");
    n.tp_imp = _t(ide, "tpImp");
    n.tp_emis = _t(ide, "tpEmis");
    n.tp_amb = _t(ide, "tpAmb");
    n.dh_cont = _data(ide, "dhCont");
    n.x_just = _livre(ide, "xJust");

    n.referencias = _referencias(ide);
    n.retirada = _local(inf.filho("retirada"));
    n.entrega = _local(inf.filho("entrega"));

    const Elemento emit = inf.filho("emit");
    n.emitente = _participante(emit, "enderEmit");
    n.crt = _t(emit, "CRT");
    n.destinatario = _participante(inf.filho("dest"), "enderDest");

    const Elemento cobr = inf.filho("cobr");
    if (const Elemento fat = cobr.filho("fat")) {
        n.fatura = {true, _t(fat, "nFat"), _valor(fat, "vOrig"), _valor(fat, "vDesc"), _valor(fat, "vLiq")};
    }
    for (const Elemento& dup : cobr.filhos("dup"))
        n.duplicatas.push_back({_t(dup, "nDup"), _data(dup, "dVenc"), _valor(dup, "vDup")});

    const Elemento total = inf.filho("total");
    const Elemento icms_tot = total.filho("ICMSTot");
    for (const CampoTotal& c : CAMPOS_TOTAIS)
        n.totais.push_back(c.tag.empty() ? std::string() : _valor(icms_tot, c.tag));
    const Elemento issqn_tot = total.filho("ISSQNtot");
    n.v_servicos = _valor(issqn_tot, "vServ");
    n.bc_issqn = _valor(issqn_tot, "vBC");
    n.v_issqn = _valor(issqn_tot, "vISS");
    n.tem_issqn = static_cast<bool>(issqn_tot);
    if (const Elemento ibs_cbs = total.filho("IBSCBSTot")) {
        n.reforma = {true, _valor(ibs_cbs.filho("gIBS"), "vIBS"), _valor(ibs_cbs.filho("gCBS"), "vCBS"),
                     _valor(total.filho("ISTot"), "vIS"), _valor(total, "vNFTot")};
    }

    n.transporte = _transporte(inf.filho("transp"));

    const std::vector<Elemento> dets = inf.filhos("det");
    n.itens.reserve(dets.size());
    for (const Elemento& det : dets) {
        n.itens.push_back(_item(det));
        if (det.filho("imposto").filho("ISSQN")) n.tem_issqn = true;
    }

    const Elemento adic = inf.filho("infAdic");
    n.inf_ad_fisco = _livre(adic, "infAdFisco");
    n.inf_cpl = _livre(adic, "infCpl");
    for (std::string_view grupo : {"obsCont", "obsFisco"})
        for (const Elemento& obs : adic.filhos(grupo)) {
            std::string campo = _colapsar_espacos(obs.atributo("xCampo").value_or(""));
            const std::string texto = _livre(obs, "xTexto");
            n.observacoes.push_back(campo.empty() ? texto : campo + ": " + texto);
        }

    n.protocolo.presente = situacao.protocolo.presente;
    n.protocolo.numero = situacao.protocolo.numero;
    n.protocolo.recebimento = exigir_data("dhRecbto", situacao.protocolo.recebimento);
    n.situacao = situacao.uso;
    return n;
}

std::string_view total(const Nota& nota, std::string_view tag) {
    for (std::size_t i = 0; i < std::size(CAMPOS_TOTAIS) && i < nota.totais.size(); ++i)
        if (CAMPOS_TOTAIS[i].tag == tag) return nota.totais[i];
    return {};
}

bool contingencia_offline(const Nota& nota) {
    return nota.tp_emis == "2" || nota.tp_emis == "4" || nota.tp_emis == "5" || nota.tp_emis == "9";
}

std::string dados_contingencia(const Nota& nota) {
    const Participante& dest = nota.destinatario;
    const bool exterior = dest.estrangeiro || dest.endereco.uf == "EX";
    std::string dados;
    dados += exterior ? std::string_view("99") : codigo_uf(dest.endereco.uf);
    dados += nota.tp_emis.empty() ? std::string("0") : nota.tp_emis.substr(0, 1);
    dados += _zeros_a_esquerda(exterior ? std::string_view() : std::string_view(dest.documento), 14);
    dados += _zeros_a_esquerda(_centavos(total(nota, "vNF")), 14);
    dados += _positivo(total(nota, "vICMS")) ? '1' : '2';
    dados += _positivo(total(nota, "vST")) ? '1' : '2';
    const std::string dia = nota.dh_emi.size() >= 10 ? nota.dh_emi.substr(8, 2) : std::string();
    const bool dia_valido = dia.size() == 2 && so_digitos(dia) && dia[0] <= '3';
    dados += dia_valido ? dia : std::string("00");
    dados += digito_modulo11(dados);
    return dados;
}

}  // namespace talvora::danfe

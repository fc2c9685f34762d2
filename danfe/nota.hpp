#pragma once
// The fields of an NF-e that its DANFE prints, read once from the parsed tree into plain
// text. Every value is the element's trimmed text as the XML writes it (amounts stay
// decimal text); a missing element is an empty text, never a failure. Numbers and dates are
// checked as they are read (formatting.hpp): a malformed one throws XmlInvalido naming it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xml_utils.hpp"

namespace talvora::danfe {

struct Endereco {
    std::string logradouro, numero, complemento, bairro, municipio, uf, cep, fone;
};

struct Participante {
    std::string documento;     // CNPJ, CPF or idEstrangeiro, as written
    bool estrangeiro = false;  // documento is an idEstrangeiro
    std::string nome, fantasia, ie, iest, im;
    Endereco endereco;
};

// A place of pick-up (retirada) or delivery (entrega).
struct Local {
    std::string documento;  // CNPJ or CPF, as written
    bool cpf = false;
    std::string nome, ie, email, pais;
    Endereco endereco;
};

// One referenced document (NFref), as its group carries it.
struct Referencia {
    std::string grupo;                                     // refNFe, refNFeSig, refCTe, refNF, refNFP or refECF
    std::string chave;                                     // refNFe, refNFeSig, refCTe
    std::string c_uf, aamm, documento, ie, serie, numero;  // refNF, refNFP (documento: CNPJ or CPF)
    bool cpf = false;                                      // refNFP issued by a CPF
    std::string modelo;                                    // refNF, refNFP, refECF
    std::string n_ecf, n_coo;                              // refECF
};

struct Item {
    std::string codigo, descricao, ncm, cst, cfop, unidade, quantidade, valor_unitario, valor_total;
    std::string bc_icms, valor_icms, valor_ipi, aliq_icms, aliq_ipi, inf_ad_prod;
};

struct Fatura {
    bool presente = false;
    std::string numero, valor_original, desconto, valor_liquido;
};

struct Duplicata {
    std::string numero, vencimento, valor;
};

struct Volume {
    std::string quantidade, especie, marca, numeracao, peso_bruto, peso_liquido;
};

struct Transporte {
    std::string mod_frete;
    Participante transportadora;  // endereco.logradouro holds xEnder
    std::string placa, uf_veiculo, rntc;
    std::vector<Volume> volumes;
};

struct Protocolo {
    bool presente = false;  // this note's protNFe/infProt exists
    std::string numero, recebimento;
};

// One total of ICMSTot as the DANFE shows it, in the order of the CÁLCULO DO IMPOSTO block.
struct CampoTotal {
    std::string_view rotulo;
    std::string_view tag;
    bool destaque;  // printed in bold (the note's total)
};

// Rows of the CÁLCULO DO IMPOSTO block, COLUNAS_TOTAIS to a row; an entry without a tag
// widens the field before it, keeping the columns of the rows above.
inline constexpr int COLUNAS_TOTAIS = 9;
inline constexpr CampoTotal CAMPOS_TOTAIS[] = {
    {"BASE DE CÁLC. DO ICMS", "vBC", false},
    {"VALOR DO ICMS", "vICMS", false},
    {"BASE DE CÁLC. ICMS S.T.", "vBCST", false},
    {"VALOR DO ICMS SUBST.", "vST", false},
    {"V. IMP. IMPORTAÇÃO", "vII", false},
    {"V. ICMS UF REMET.", "vICMSUFRemet", false},
    {"V. FCP UF DEST.", "vFCPUFDest", false},
    {"VALOR DO PIS", "vPIS", false},
    {"V. TOTAL PRODUTOS", "vProd", false},

    {"VALOR DO FRETE", "vFrete", false},
    {"VALOR DO SEGURO", "vSeg", false},
    {"DESCONTO", "vDesc", false},
    {"OUTRAS DESPESAS", "vOutro", false},
    {"VALOR TOTAL IPI", "vIPI", false},
    {"V. ICMS UF DEST.", "vICMSUFDest", false},
    {"V. TOT. TRIBUTOS", "vTotTrib", false},
    {"VALOR DA COFINS", "vCOFINS", false},
    {"V. TOTAL DA NOTA", "vNF", true},

    {"VALOR DO FCP", "vFCP", false},
    {"V. FCP SUBST.", "vFCPST", false},
    {"V. FCP RET. ANT. S.T.", "vFCPSTRet", false},
    {"V. ICMS DESONERADO", "vICMSDeson", false},
    {"V. IPI DEVOLVIDO", "vIPIDevol", false},
    {"V. ICMS MONOFÁSICO", "vICMSMono", false},
    {"V. ICMS MONO. RETENÇÃO", "vICMSMonoReten", false},
    {"V. ICMS MONO. RETIDO", "vICMSMonoRet", false},
    {"", "", false},
};

// The tax-reform totals (IBS, CBS and the selective tax), printed only when the note has
// the IBSCBSTot group.
struct TotaisReforma {
    bool presente = false;
    std::string v_ibs, v_cbs, v_is, v_nf_tot;  // gIBS/vIBS, gCBS/vCBS, ISTot/vIS, vNFTot of total
};

struct Nota {
    std::string chave;  // chave_de_acesso of infNFe; the protocol's chNFe when that is empty
    std::string c_uf, nat_op, serie, numero, dh_emi, dh_sai_ent, tp_nf, tp_imp, tp_emis, tp_amb, dh_cont, x_just;
    std::string crt;
    Participante emitente, destinatario;
    Fatura fatura;
    std::vector<Duplicata> duplicatas;
    std::vector<std::string> totais;  // one per CAMPOS_TOTAIS entry; see total()
    bool tem_issqn = false;
    std::string v_servicos, bc_issqn, v_issqn;
    TotaisReforma reforma;
    Transporte transporte;
    std::vector<Item> itens;
    std::vector<Referencia> referencias;
    std::optional<Local> retirada, entrega;
    // Free texts with every run of white space collapsed to one blank: a pretty-printed
    // file's line breaks and indentation are not the issuer's.
    std::string inf_ad_fisco, inf_cpl;
    std::vector<std::string> observacoes;  // obsCont / obsFisco as "campo: texto"
    Protocolo protocolo;
    SituacaoUso situacao = SituacaoUso::Desconhecida;  // the loader's classification
};

// Reads the first infNFe below `raiz` (the loader's rule), with the protocol and the status
// of `situacao` (the loader's classification of the same document).
// Throws XmlInvalido when there is no infNFe, no ide, or a model other than 55, and for a
// number or date that is malformed ("valor inválido em vNF: '1,50'").
Nota ler_nota(const Elemento& raiz, const SituacaoNota& situacao);

// The ICMSTot value of `tag` (one of CAMPOS_TOTAIS); empty when absent.
std::string_view total(const Nota& nota, std::string_view tag);

// Offline contingency (FS, FS-DA, EPEC): printed without an authorisation protocol.
bool contingencia_offline(const Nota& nota);

// The 36 digits of "DADOS DA NF-E" for FS and FS-DA issues: cUF of the other party,
// tpEmis, its CNPJ/CPF, vNF in cents, ICMS and ICMS-ST flags, day of issue, check digit.
std::string dados_contingencia(const Nota& nota);

// Check digit of the access key: modulus 11 with weights 2..9 from the right; characters
// count as their code minus '0' (so letters of the alphanumeric CNPJ are handled too).
char digito_modulo11(std::string_view digitos);

}  // namespace talvora::danfe

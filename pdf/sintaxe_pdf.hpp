#pragma once
// The tokens of a PDF file as this layer writes them, appended to a buffer: numbers, names of
// operators, literal strings and text strings. Locale-free. Building a page's content goes
// through these on every operator, so they are written for speed: none allocates beyond
// growing the buffer but anexar_texto_metadado, which runs once a document.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace talvora {

// A real number at single precision, rounded to at most five decimals, without trailing
// zeros or exponent ("12.5", "-0.1", "226.77165"): finer than any device resolves, and the
// exact numbers these documents have always been written with, so the pages render the same
// to the pixel. Values beyond +-32767 (the portable range of PDF reals) are clamped to it;
// NaN is written as 0.
void anexar_real(std::string& saida, double valor);

void anexar_inteiro(std::string& saida, std::int64_t valor);

// The operands, each followed by a blank, then the operator and a line feed: "1 0 0 rg\n".
// At most six operands and an operator of at most three characters (asserted).
void anexar_operacao(std::string& saida, std::initializer_list<double> operandos, std::string_view operador);

// `bytes` as a literal string, parentheses included: '(', ')' and '\' are escaped, and every
// byte below 0x20 is written as an octal escape (so no line end inside a string is read
// back as another one).
void anexar_literal(std::string& saida, std::string_view bytes);

// A text string of the document's metadata from UTF-8: a literal string when every character
// is printable Latin-1 (where PDFDocEncoding and Latin-1 agree), otherwise UTF-16BE with its
// byte order mark, in hexadecimal. Invalid UTF-8 reads as U+FFFD.
void anexar_texto_metadado(std::string& saida, std::string_view utf8);

}  // namespace talvora

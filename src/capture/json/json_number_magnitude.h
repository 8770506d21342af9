#pragma once

#include <cstdint>
#include <string_view>

// Follows the digits of a JSON number as they come, without holding them, to
// tell whether the number reads as a finite double. The decoding reads every
// number that is not a 64-bit integer as a double, rounded to nearest, and
// refuses one that comes out infinite: one whose magnitude reaches
// 2^1024 - 2^970, halfway between the largest double and 2^1024.
//
// Keeps the decimal exponent of the first significant digit, the exponent
// part and how the significant digits compare with those of that bound.
class JsonNumberMagnitude {
public:
    // The digits of 2^1024 - 2^970, a 309-digit integer (its last one is not 0).
    static constexpr std::string_view infinityDigits =
        "1797693134862315807937289714053034150799341327100378269361737789804449682927647509466490179775872070963"
        "3028641669288791094655554785194040263065748867150582068190890200070838367627385484581771153176447573027"
        "0069855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497792";

    // A new number.
    void reset() { *this = JsonNumberMagnitude(); }

    // A digit before the decimal point.
    void integerDigit(int digit)
    {
        if (m_significant) {
            ++m_leadExponent;
            compare(digit);
        } else if (digit != 0) {
            m_significant = true;
            compare(digit);
        }
    }

    // A digit after the decimal point.
    void fractionDigit(int digit)
    {
        if (m_significant) {
            compare(digit);
        } else {
            --m_leadExponent;
            if (digit != 0) {
                m_significant = true;
                compare(digit);
            }
        }
    }

    void exponentSign(bool negative) { m_exponentNegative = negative; }

    void exponentDigit(int digit)
    {
        // Past the cap the number is zero or infinite whatever its digits.
        if (m_exponent < exponentCap) m_exponent = m_exponent * 10 + digit;
    }

    // Whether the number read so far is finite as a double.
    bool isFinite() const;

private:
    // Past any count of digits a number can have in practice.
    static constexpr std::int64_t exponentCap = std::int64_t{1} << 52;

    enum class Order : std::uint8_t { same, below, above };

    void compare(int digit)
    {
        if (m_order != Order::same) return;
        if (m_matched < infinityDigits.size()) {
            const int bound = infinityDigits[m_matched] - '0';
            if (digit == bound) ++m_matched;
            else m_order = digit < bound ? Order::below : Order::above;
        } else if (digit != 0) {
            m_order = Order::above;
        }
    }

    bool m_significant = false;     // a digit other than 0 has come
    bool m_exponentNegative = false;
    Order m_order = Order::same;    // the significant digits against infinityDigits
    std::uint16_t m_matched = 0;    // how many of infinityDigits they matched
    std::int64_t m_leadExponent = 0; // the first significant digit stands for 10^this
    std::int64_t m_exponent = 0;    // the exponent part, without its sign
};

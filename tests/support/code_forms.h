#pragma once
// The forms of a row pass that the tests hold to each other and to the
// plain form: the portable one, the AVX2 one (skipped where the processor
// has none) and the one picked at run time.

#include "encoder/cpu_choice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace testsupport {

template <class Function>
struct CodeForm {
    const char* name;
    Function* run;
    bool available;
};

// A case prints as its form's name, not as the bytes of the struct.
template <class Function>
void PrintTo(const CodeForm<Function>& form, std::ostream* out)
{
    *out << form.name << (form.available ? "" : ", not on this CPU");
}

template <class Function>
auto codeForms(Function* portable, Function* avx2, Function* chosen)
{
    return ::testing::Values(CodeForm<Function>{"Portable", portable, true},
                             CodeForm<Function>{"Avx2", avx2, avx2Available()},
                             CodeForm<Function>{"Chosen", chosen, true});
}

// Names the cases of a table of forms after their form.
struct CodeFormName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return info.param.name;
    }
};

}  // namespace testsupport

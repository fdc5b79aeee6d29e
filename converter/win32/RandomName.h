// Names of new files and folders that nobody can guess.
#pragma once

#include <iterator>
#include <random>
#include <string>

namespace convert {

// count letters or digits from the system's random numbers.
inline std::wstring RandomLetters(std::size_t count) {
    static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
    std::wstring letters(count, L'\0');
    for (wchar_t& letter : letters) letter = kLetters[pick(random)];
    return letters;
}

}  // namespace convert

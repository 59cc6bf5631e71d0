// Version of the product the package's programs belong to.
#pragma once

constexpr wchar_t ProductVersionText[] = L"6.31";

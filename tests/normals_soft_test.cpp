// The evaluation of the normal's definition in integers, which processors
// without the x87 unit use, against the x87 unit itself, bit for bit: on
// millions of random triangles of every kind, on every tie class and edge,
// NaNs included; and the single division both write their quotients as.
#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "mesh/FaceNormalExtended.h"
#include "normal_cases.h"

namespace {

using namespace normalcases;

testing::AssertionResult SoftAgreesWithX87(const Triangle& t) {
    TVector3 soft{}, x87{};
    FaceNormalSoft(t[0], t[1], t[2], soft);
    FaceNormalExtended(t[0], t[1], t[2], x87);
    if (SameBits(soft, x87)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << Hex(t) << ": " << Hex(soft) << " instead of " << Hex(x87);
}

TEST(FaceNormalSoft, AgreesWithTheX87UnitOnTiesAndEdges) {
    RandomPoints random;
    for (const Triangle& t : TiesAndEdges(100000, random)) ASSERT_TRUE(SoftAgreesWithX87(t));
}

// The definition writes its quotients as single divisions: a quotient of
// two singles rounded by the x87 unit to 64 bits and then to a single must
// be the quotient rounded once, subnormal quotients included.
TEST(SingleDivision, RoundsAsTheX87UnitThenASingleWould) {
    RandomPoints random;
    for (const PointKind kind : {PointKind::AnyMagnitude, PointKind::FewBits, PointKind::AnyBits}) {
        for (int i = 0; i < 1000000 && !HasFailure(); ++i) {
            const float a = random.Coordinate(kind), b = random.Coordinate(kind);
            const volatile long double extended = static_cast<long double>(a) / b;
            const float once = a / b, twice = static_cast<float>(extended);
            if (std::isnan(once)) continue;
            EXPECT_TRUE(SameBits({once, 0, 0}, {twice, 0, 0})) << a << " / " << b;
        }
    }
}

class FaceNormalSoftKinds : public testing::TestWithParam<PointKind> {};

TEST_P(FaceNormalSoftKinds, AgreesWithTheX87UnitOnRandomTriangles) {
    RandomPoints random(static_cast<std::uint32_t>(GetParam()) + 1);
    for (int i = 0; i < 700000 && !HasFailure(); ++i) EXPECT_TRUE(SoftAgreesWithX87(random.RandomTriangle(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Normals, FaceNormalSoftKinds, testing::ValuesIn(kAllKinds),
                         [](const testing::TestParamInfo<PointKind>& info) { return std::string(KindName(info.param)); });

}  // namespace

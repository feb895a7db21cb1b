#pragma once
// The Boost.Math error policy of the numeric core: errors come back as NaN or a clamped
// value with errno set, never as a throw, so the program (built without exceptions) needs
// no boost::throw_exception of its own; doubles stay doubles.
#include <boost/math/policies/policy.hpp>

namespace quiet_policy {
namespace bmp = boost::math::policies;
using Policy =
    bmp::policy<bmp::domain_error<bmp::errno_on_error>, bmp::pole_error<bmp::errno_on_error>,
                bmp::overflow_error<bmp::errno_on_error>, bmp::underflow_error<bmp::ignore_error>,
                bmp::denorm_error<bmp::ignore_error>, bmp::evaluation_error<bmp::errno_on_error>,
                bmp::rounding_error<bmp::errno_on_error>,
                bmp::indeterminate_result_error<bmp::errno_on_error>, bmp::promote_double<false>>;
} // namespace quiet_policy

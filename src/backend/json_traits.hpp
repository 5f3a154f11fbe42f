/*
 * Compile-time type tests by which ReadValue chooses its branch for a field's type.
 */
#pragma once

#include <boost/describe/members.hpp>
#include <optional>
#include <type_traits>
#include <vector>

namespace rorizar::json_detail {

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class T>
inline constexpr bool kIsVector = false;
template <class T, class A>
inline constexpr bool kIsVector<std::vector<T, A>> = true;

// A record is anything described with BOOST_DESCRIBE_STRUCT.
template <class T>
inline constexpr bool kIsRecord = boost::describe::has_describe_members<T>::value;

// Without mod_inherited, the members of a base class are not listed.
template <class T>
using Members = boost::describe::describe_members<T, boost::describe::mod_public>;

// Being dependent, it lets a static_assert fail only once its branch is instantiated.
template <class>
inline constexpr bool kAlwaysFalse = false;

}  // namespace rorizar::json_detail

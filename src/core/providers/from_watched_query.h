#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/stream_provider.h"

#include <exception>
#include <memory>
#include <utility>

namespace velora {

// Makes the body of a live value from a watched query (the database layer's
// WatchedQuery<T>, or anything with the same latest / listen / unlisten).
// `make` receives the Ref (and, for a family, the argument) and returns the
// query as a shared_ptr; the provider holds it for the run, starts from its
// latest result when there is one, follows every later result and error, and
// lets go of it when the run ends, which stops the query.
//   inline const StreamProvider<std::optional<QString>> activeProfileIdProvider{
//       "activeProfileIdProvider", fromWatchedQuery([](Ref& ref) {
//           return ref.watch(databaseProvider)
//               ->watchOne<QString>("SELECT value FROM device_state WHERE id = 'profile_id'");
//       })};
template <class Make>
auto fromWatchedQuery(Make make) {
    return [make = std::move(make)]<class T, class... Args>(Ref& ref, Emitter<T> emitter,
                                                            const Args&... args) {
        auto query = make(ref, args...);
        if (!query) {
            throw ProviderError(ProviderError::Code::NoValue,
                                QStringLiteral("A watched query provider made no query"));
        }
        if (const auto& latest = query->latest()) {
            emitter(*latest);
        }
        const auto token =
            query->listen([emitter](const auto& value) { emitter(value); },
                          [emitter](std::exception_ptr error) { emitter.error(std::move(error)); });
        ref.onDispose([query, token] { query->unlisten(token); });
    };
}

}  // namespace velora

/*
 * Gathers the functions that turn parsed replies into package models. Each takes the reply with
 * the request's context and returns either a record or an error, so the caller handles all of them
 * alike.
 */
#pragma once

#include "client/execute.hpp"
#include "skelda/model/records.hpp"
#include "skelda/response/channel.hpp"
#include "skelda/response/playlist.hpp"
#include "skelda/response/search.hpp"
#include "skelda/response/trends.hpp"
#include "skelda/response/video_comments.hpp"
#include "skelda/response/video_details.hpp"

#include <expected>
#include <vector>

namespace skelda::client {

// Success carries a MappedRecord, which pairs the model with the warnings gathered while mapping;
// an unusable reply gives the error instead.
template <class T>
using Mapped = std::expected<MappedRecord<T>, error::Error>;

using VideoPage = model::paginator::Paginator<model::VideoItem>;
using CommentPage = model::paginator::Paginator<model::Comment>;

Mapped<model::SearchResult> map_search(const response::search::Search& reply, const MapContext& context);
Mapped<std::vector<model::VideoItem>> map_trending(const response::trends::Trending& reply, const MapContext& context);
Mapped<model::VideoDetails> map_video_details(const response::video_details::VideoDetails& reply,
                                              const MapContext& context);
Mapped<CommentPage> map_video_comments(const response::video_details::VideoComments& reply, const MapContext& context);
// Dropped list items do not fail this mapping or the playlist one; they surface as warnings beside
// the record.
Mapped<model::Channel<VideoPage>> map_channel(const response::channel::Channel& reply, const MapContext& context);
Mapped<model::Playlist> map_playlist(const response::playlist::Playlist& reply, const MapContext& context);

} // namespace skelda::client

#!/usr/bin/python3
"""A Grayjay-like sync peer for tests: listens on 127.0.0.1 and plays the phone's side.

Written from the wire description alone (not from the desktop's code), so that both sides are
checked against the description rather than against each other. Like the phone, it pings on its
own, keeps every session open until the desktop closes it, answers a state exchange in the
phone's order (202, 204, 205, 206, then 203 when it has history), matches channels by their exact
URL and `urlAlternatives`, keeps removals with their times and decides between a subscription and
a removal by time, turns away a desktop it does not know by closing before the handshake reply,
and refuses Authorized names longer than 64 bytes and pushed packages that its decoder would not
read. Each session's end is reported with how the desktop closed it and the pings it left unanswered.

The first stdout line (and --hello-file) is a JSON object with "port", "publicKey" and "invite". Every accepted
connection runs the next step of --steps; each step reports JSON lines ("event": ...). The peer
exits after the last step. With --state, the peer's subscriptions and removals are read from that
file at start and written back after every step (what it received).

Steps: pair (check the pairing code, then authorize), pull (answer a state exchange; --pull-mode
breaks the answer on purpose, --delta broadcasts a later 202), push (apply each subscriptions
package received, each on its own), refuse (answer with Unauthorized, as when the pairing screen is not open),
refuse-close (Unauthorized in the handshake reply's write, then close at once),
pings (only ping until the desktop leaves), garbage (send a frame whose tag is wrong instead of
authorizing). A step the desktop never connects for is reported as missed after --accept-timeout.

Slow phones: --history-seconds spreads the 203's stream over that many seconds (weak Wi-Fi),
--history-pause waits before the 203, and --history-item-bytes makes each history entry as large as
the phone's own (a 20,000-entry history then inflates past the desktop's payload bound). --name
gives every phone the same name, as two phones of one model have. --phones N plays N phones at once, each with its own key,
port and steps (reports carry "phone"; the hello lists them under "phones"); --peers-file writes a
desktop peers file naming them as approved, with --damaged-record one damaged record among them.
"""

import argparse
import base64
import gzip
import json
import os
import socket
import struct
import sys
import threading
import time
import uuid

from dissononce.cipher.chachapoly import ChaChaPolyCipher
from dissononce.dh.x25519.x25519 import X25519DH
from dissononce.hash.blake2b import Blake2bHash
from dissononce.processing.handshakepatterns.interactive.IK import IKHandshakePattern
from dissononce.processing.handshakepatterns.oneway.N import NHandshakePattern
from dissononce.processing.impl.cipherstate import CipherState
from dissononce.processing.impl.handshakestate import HandshakeState
from dissononce.processing.impl.symmetricstate import SymmetricState

PING, PONG, NOTIFY, STREAM, DATA = 0, 1, 2, 3, 4
AUTHORIZED, UNAUTHORIZED = 0, 1
START, SEG_DATA, END = 0, 1, 2
STATE_EXCHANGE, SUBSCRIPTIONS, HISTORY = 150, 202, 203
# What the phone also sends after its subscriptions: playlists, watch later and groups.
UNUSED_PAYLOADS = (204, 205, 206)
MAX_FRAME_PAYLOAD = 65512
MAX_PAYLOAD = 10_000_000
MAX_NAME = 64
# Fields the phone's decoder needs in a pushed package; optional ones may be null but not absent.
CHANNEL_FIELDS = ("id", "name", "thumbnail", "banner", "subscribers", "description", "url", "links")
ID_FIELDS = ("platform", "value", "pluginId", "claimType", "claimFieldType")


REPORT_LOCK = threading.Lock()
# Set per phone thread when several phones play at once, so every report names its phone.
PHONE = threading.local()


def report(**fields):
    index = getattr(PHONE, "index", None)
    if index is not None:
        fields["phone"] = index
    with REPORT_LOCK:
        sys.stdout.write(json.dumps(fields) + "\n")
        sys.stdout.flush()


def handshake_state():
    return HandshakeState(SymmetricState(CipherState(ChaChaPolyCipher()), Blake2bHash()), X25519DH())


def read_exact(sock, n):
    data = bytearray()
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise EOFError("connection closed")
        data.extend(chunk)
    return bytes(data)


def read_u32(sock):
    return struct.unpack("<I", read_exact(sock, 4))[0]


class Channel:
    """One authenticated connection: Noise transport messages carrying frames."""

    def __init__(self, sock, receive, send):
        self.sock = sock
        self.receive = receive
        self.send = send
        self.streams = {}
        self.next_stream = 0
        self.lock = threading.Lock()
        self.closed = threading.Event()
        # When each ping went out, how many pongs came back, and when the desktop's own last ping
        # was answered: the desktop pings before it closes, so pings sent after that may go
        # unanswered without harm.
        self.ping_times = []
        self.pongs = 0
        self.desktop_ping_answered_at = None
        self.ping_every_segments = 0
        self.segments_seen = 0

    def send_frame(self, opcode, sub, encoding, payload):
        plain = struct.pack("<IBBB", len(payload) + 3, opcode, sub, encoding) + payload
        with self.lock:
            cipher = self.send.encrypt_with_ad(b"", plain)
            self.sock.sendall(struct.pack("<I", len(cipher)) + cipher)
            if opcode == PING:
                self.ping_times.append(time.monotonic())
            elif opcode == PONG:
                self.desktop_ping_answered_at = time.monotonic()

    def unanswered_pings(self):
        """Pings the desktop could have answered before it closed, and did not."""
        with self.lock:
            cutoff = self.desktop_ping_answered_at
            owed = [t for t in self.ping_times if cutoff is None or t <= cutoff]
            return max(0, len(owed) - self.pongs)

    def send_garbage(self):
        plain = struct.pack("<IBBB", 3, PING, 0, 0)
        with self.lock:
            cipher = bytearray(self.send.encrypt_with_ad(b"", plain))
            cipher[-1] ^= 0x55
            self.sock.sendall(struct.pack("<I", len(cipher)) + bytes(cipher))

    def segments(self, opcode, sub, payload, gzipped):
        """The frames one payload travels in, as (opcode, sub, encoding, body)."""
        encoding = 0
        if gzipped:
            payload = gzip.compress(payload, 6)
            encoding = 1
        if len(payload) <= MAX_FRAME_PAYLOAD:
            return [(opcode, sub, encoding, payload)]
        sid = self.next_stream
        self.next_stream += 1
        first = payload[:65501]
        frames = [(STREAM, START, 0, struct.pack("<IIBBB", sid, len(payload), opcode, sub, encoding) + first)]
        offset = len(first)
        while offset < len(payload):
            chunk = payload[offset:offset + 65504]
            kind = SEG_DATA if len(payload) - offset > 65504 else END
            frames.append((STREAM, kind, 0, struct.pack("<II", sid, offset) + chunk))
            offset += len(chunk)
        return frames

    def send_payload(self, opcode, sub, payload, gzipped, seconds=0.0):
        """Sends a payload, its stream's segments spread over `seconds` (weak Wi-Fi)."""
        frames = self.segments(opcode, sub, payload, gzipped)
        gap = seconds / (len(frames) - 1) if len(frames) > 1 else 0
        for i, frame in enumerate(frames):
            if i and gap:
                time.sleep(gap)
            self.send_frame(*frame)
        if len(frames) > 1:
            report(event="stream_sent", sub=sub, segments=len(frames), at=time.time())
        return len(frames) > 1

    def notify(self, kind, name=None):
        if name is None:
            index = getattr(PHONE, "index", None)
            name = "Python peer" if not index else "Python peer %d" % (index + 1)
            if getattr(PHONE, "name", None):
                name = PHONE.name
        ident = str(uuid.uuid4()).encode()
        raw = name.encode()
        self.send_frame(NOTIFY, kind, 0, bytes([len(ident)]) + ident + bytes([len(raw)]) + raw)

    def start_pinging(self, interval):
        """Pings on its own, as the phone does, until the connection ends."""
        if interval <= 0:
            return

        def loop():
            while not self.closed.wait(interval):
                try:
                    self.send_frame(PING, 0, 0, b"")
                    report(event="ping_sent")
                except OSError:
                    return
        threading.Thread(target=loop, daemon=True).start()

    def next_frame(self):
        """Returns (opcode, sub, encoding, payload) of the next complete frame or stream."""
        while True:
            length = read_u32(self.sock)
            if length >= 65536:
                raise ValueError("frame too large")
            plain = self.receive.decrypt_with_ad(b"", read_exact(self.sock, length))
            if len(plain) < 7:
                raise ValueError("frame too short")
            size, opcode, sub, encoding = struct.unpack("<IBBB", plain[:7])
            if size != len(plain) - 4:
                raise ValueError("frame size mismatch")
            payload = plain[7:]
            if opcode == PING:
                self.send_frame(PONG, 0, 0, b"")
                continue
            if opcode == PONG:
                with self.lock:
                    self.pongs += 1
                report(event="pong_received")
                continue
            if opcode != STREAM:
                return opcode, sub, encoding, payload
            self.segments_seen += 1
            if self.ping_every_segments and self.segments_seen % self.ping_every_segments == 0:
                # A ping that lands while the desktop is still sending.
                self.send_frame(PING, 0, 0, b"")
                report(event="ping_sent", during="stream")
            sid, second = struct.unpack("<II", payload[:8])
            rest = payload[8:]
            if sub == START:
                s_op, s_sub, s_enc = rest[0], rest[1], rest[2]
                if second > MAX_PAYLOAD:
                    raise ValueError("stream too large")
                self.streams[sid] = [second, s_op, s_sub, s_enc, bytearray(rest[3:])]
                continue
            total, s_op, s_sub, s_enc, buf = self.streams[sid]
            if second != len(buf):
                raise ValueError("stream offset mismatch")
            buf.extend(rest)
            if len(buf) > total:
                raise ValueError("stream overrun")
            if sub == END:
                del self.streams[sid]
                if len(buf) != total:
                    raise ValueError("stream size mismatch")
                report(event="stream_received", size=total, sub=s_sub)
                return s_op, s_sub, s_enc, bytes(buf)


def decoded(encoding, payload):
    return gzip.decompress(payload) if encoding == 1 else payload


class Phone:
    """What the phone keeps: its subscriptions, removals with times and the desktops it knows."""

    def __init__(self, args, state=None):
        self.args = args
        self.state = state
        self.known_desktops = set()
        self.subscriptions = []
        self.removals = {}
        if state and os.path.exists(state):
            with open(state) as source:
                saved = json.load(source)
            self.subscriptions = saved.get("subscriptions", [])
            self.removals = saved.get("removals", {})
        else:
            self.subscriptions = [subscription("https://www.youtube.com/channel/UC%03d" % i) for i in range(3)]
            self.removals = {"https://www.youtube.com/channel/UCgone": 1700000000}

    def find(self, url):
        for each in self.subscriptions:
            if each["channel"]["url"] == url or url in each["channel"].get("urlAlternatives", []):
                return each
        return None

    def package(self):
        return {"subscriptions": self.subscriptions, "subscriptionRemovals": self.removals}

    def apply(self, package):
        """The phone's handling of a received package; returns what it added and removed."""
        subs = package["subscriptions"]
        if not subs:
            raise ValueError("empty subscription list: no newest creation time")
        added, removed = [], []
        held = set()
        for each in self.subscriptions:
            held.add(each["channel"]["url"])
            held.update(each["channel"].get("urlAlternatives", []))
        for sub in subs:
            channel = sub["channel"]
            url = channel["url"]
            if url in held:
                continue
            if self.removals.get(url, -1) > sub.get("creationTime", 0):
                continue
            self.subscriptions.append(sub)
            held.add(url)
            held.update(channel.get("urlAlternatives", []))
            added.append(url)
        for url, when in package.get("subscriptionRemovals", {}).items():
            current = self.find(url)
            if current is not None and when > current.get("creationTime", 0):
                self.subscriptions.remove(current)
                removed.append(url)
            self.removals[url] = max(self.removals.get(url, when), when)
        return added, removed

    def save(self):
        if not self.state:
            return
        with open(self.state + ".tmp", "w") as out:
            json.dump({"subscriptions": self.subscriptions, "removals": self.removals}, out)
        os.rename(self.state + ".tmp", self.state)


def check_decodable(package):
    """The phone's decoder refuses a package with a missing field; names the first one."""
    if "subscriptions" not in package or "subscriptionRemovals" not in package:
        return "package"
    for sub in package["subscriptions"]:
        if "channel" not in sub or "creationTime" not in sub:
            return "subscription"
        channel = sub["channel"]
        for field in CHANNEL_FIELDS:
            if field not in channel:
                return field
        for field in ID_FIELDS:
            if field not in channel["id"]:
                return field
    return None


def accept_handshake(conn, static, args, phone, step=None):
    """Version exchange, optional pairing message and IK; returns a Channel or None."""
    desktop_version = read_u32(conn)
    report(event="version", desktop=desktop_version)
    conn.sendall(struct.pack("<I", args.version))
    if args.version < 5:
        # The desktop must leave before any handshake byte.
        try:
            extra = conn.recv(1)
        except OSError:
            extra = b""
        report(event="left_after_version", sent_bytes=len(extra))
        return None
    total = read_u32(conn)
    if total >= 65536 or total < 8:
        raise ValueError("bad handshake length")
    packet = read_exact(conn, total)
    app_id, n_len = struct.unpack("<II", packet[:8])
    n_message = packet[8:8 + n_len]
    ik_message = packet[8 + n_len:]
    code = None
    if n_len:
        n_state = handshake_state()
        n_state.initialize(NHandshakePattern(), False, b"", s=static)
        code_buffer = bytearray()
        n_state.read_message(n_message, code_buffer)
        code = bytes(code_buffer).decode()
    report(event="handshake", app_id=app_id, n_length=n_len, ik_length=len(ik_message),
           code_ok=(code == args.pairing_code) if code is not None else None)
    ik = handshake_state()
    ik.initialize(IKHandshakePattern(), False, b"", s=static)
    try:
        ik.read_message(ik_message, bytearray())
    except Exception as error:  # a message for another key does not decrypt
        report(event="handshake_failed", error=type(error).__name__)
        return None
    desktop = base64.b64encode(ik.rs.data).decode()
    # The phone answers only a desktop it knows or one that brings the right code.
    if code is not None and code != args.pairing_code:
        report(event="closed_unanswered", reason="wrong code")
        return None
    if code is None and desktop not in phone.known_desktops:
        report(event="closed_unanswered", reason="unknown desktop")
        return None
    reply = bytearray()
    to_peer, from_peer = ik.write_message(b"", reply)
    if step == "refuse-close":
        # As the phone turns away a desktop it will not serve: Unauthorized in the same write as
        # the handshake reply, before the desktop's own notice is read, and the connection closed.
        ident = str(uuid.uuid4()).encode()
        plain = struct.pack("<IBBB", len(ident) + 5, NOTIFY, UNAUTHORIZED, 0) + bytes([len(ident)]) + ident + bytes([0])
        cipher = from_peer.encrypt_with_ad(b"", plain)
        conn.sendall(struct.pack("<I", len(reply)) + bytes(reply) + struct.pack("<I", len(cipher)) + cipher)
        conn.shutdown(socket.SHUT_WR)
        report(event="refused")
        return None
    conn.sendall(struct.pack("<I", len(reply)) + bytes(reply))
    report(event="desktop_key", key=desktop)
    channel = Channel(conn, to_peer, from_peer)
    channel.pairing_code = code
    channel.desktop = desktop
    return channel


def wait_for_desktop_authorized(channel):
    opcode, sub, _, payload = channel.next_frame()
    if opcode != NOTIFY or sub != AUTHORIZED:
        raise ValueError("expected the desktop's Authorized notice")
    id_len = payload[0]
    ident = payload[1:1 + id_len].decode()
    name_len = payload[1 + id_len]
    raw = payload[2 + id_len:2 + id_len + name_len]
    if name_len > MAX_NAME:
        raise ValueError("device name longer than %d bytes" % MAX_NAME)
    uuid.UUID(ident)
    report(event="desktop_authorized", id=ident, name=raw.decode())


def drain_until_closed(channel, on_frame=None):
    """Keeps the session open, answering pings, until the desktop closes it; records how it
    ended ("orderly": the desktop's end of stream after everything it sent; "reset": the
    connection was torn down) and the pings it left unanswered."""
    how = "orderly"
    try:
        while True:
            frame = channel.next_frame()
            if on_frame:
                on_frame(*frame)
    except EOFError:
        pass
    except ConnectionResetError:
        how = "reset"
    except (ConnectionError, OSError) as error:
        how = type(error).__name__
    report(event="desktop_closed", how=how, pings=len(channel.ping_times), pongs=channel.pongs,
           unanswered=channel.unanswered_pings())


def history_items(count, item_bytes=0):
    """Newest first, each with the playback position reached and the date of watching (Unix seconds).
    With item_bytes, each entry carries what the phone's own entries do (author, thumbnails, share
    link, description) and is padded to about that many bytes of JSON, as a phone's are (~740)."""
    rng = os.urandom
    items = [{"video": {"url": "https://www.youtube.com/watch?v=v%05d" % i, "name": rng(24).hex()},
              "position": i * 7, "date": 1700000000 - i * 60} for i in range(count)]
    for item in items if item_bytes else ():
        video = item["video"]
        video.update({"id": {"platform": "YouTube", "value": video["url"], "pluginId": None, "claimType": 0,
                             "claimFieldType": -1},
                      "thumbnails": {"sources": [{"url": "https://i.ytimg.com/vi/%s/hqdefault.jpg" % rng_hex(22),
                                                  "quality": 360}]},
                      "author": {"id": {"platform": "YouTube", "value": "UC" + rng_hex(22)}, "name": rng_hex(16),
                                 "url": "https://www.youtube.com/channel/UC" + rng_hex(22), "subscribers": 1000},
                      "shareUrl": video["url"], "duration": 600, "viewCount": 12345, "isLive": False})
        room = item_bytes - len(json.dumps(item))
        if room > 0:
            # Words, as a description is: it compresses as the phone's own text does.
            words = "%s watch the full episode and subscribe for more videos like this one " % rng_hex(8)
            video["description"] = (words * (room // len(words) + 1))[:room]
    if count:
        items.insert(min(7, len(items)), {"position": -1})
        items.insert(min(9, len(items)), {"video": {"name": "no link"}})
    return items


def subscription(link, name="Channel", created=1700000000, alternatives=()):
    return {"channel": {"id": {"platform": "YouTube", "value": link, "pluginId": None, "claimType": 0,
                               "claimFieldType": -1},
                        "name": name, "thumbnail": None, "banner": None, "subscribers": 12,
                        "description": None, "url": link, "links": {}, "urlAlternatives": list(alternatives)},
            "creationTime": created}


def rng_hex(n):
    return os.urandom(n // 2).hex()


def send_cut(channel, sub, payload):
    """Sends a payload as a stream and stops in its middle."""
    frames = channel.segments(DATA, sub, payload, gzipped=False)
    if len(frames) < 2:
        raise ValueError("payload too small to cut")
    for frame in frames[:len(frames) // 2]:
        channel.send_frame(*frame)


def run_pull(channel, phone, args):
    opcode, sub, encoding, payload = channel.next_frame()
    if opcode != DATA or sub != STATE_EXCHANGE:
        raise ValueError("expected a state exchange")
    state = json.loads(decoded(encoding, payload))
    report(event="state_exchange", encoding=encoding, keys=list(state.keys()), state=state)
    mode = args.pull_mode
    if mode == "silent":
        report(event="pull_sent", mode=mode)
        drain_until_closed(channel)
        return
    subs = json.dumps(phone.package()).encode()
    # Made before anything is sent, so that the only pause before the 203 is --history-pause.
    history = json.dumps(history_items(args.history, args.history_item_bytes)).encode() if args.history else b""
    if mode == "cut-202":
        padded = phone.package()
        padded["padding"] = [rng_hex(40) for _ in range(4000)]
        send_cut(channel, SUBSCRIPTIONS, json.dumps(padded).encode())
        report(event="pull_sent", mode=mode)
        return
    if mode == "bomb":
        bomb = gzip.compress(b"[" + b" " * (9 * 1024 * 1024) + b"]", 9)
        channel.send_frame(DATA, SUBSCRIPTIONS, 1, bomb)
        report(event="pull_sent", mode=mode)
        drain_until_closed(channel)
        return
    if mode == "raw-oversize":
        # Uncompressed and over the desktop's 8 MiB bound, as a phone's own limit allows.
        padded = b" " * (9 * 1024 * 1024) + subs
        try:
            channel.send_payload(DATA, SUBSCRIPTIONS, padded, gzipped=False)
        except (ConnectionError, OSError):
            pass  # the desktop refused it at the stream's start
        report(event="pull_sent", mode=mode)
        drain_until_closed(channel)
        return
    channel.send_payload(DATA, SUBSCRIPTIONS, subs, gzipped=len(subs) > 4096)
    if mode == "close":
        report(event="pull_sent", mode=mode)
        return
    for unused in UNUSED_PAYLOADS:
        body = json.dumps([{"name": "list", "videos": [rng_hex(40) for _ in range(args.unused_items)]}]).encode()
        channel.send_payload(DATA, unused, body, gzipped=True)
    streamed = False
    if args.history:
        if args.history_pause:
            # A phone that takes a while to gather its history before it starts the 203.
            time.sleep(args.history_pause)
        if mode == "unreadable-203":
            channel.send_payload(DATA, HISTORY, json.dumps({"not": "a list"}).encode(), gzipped=True)
            report(event="pull_sent", mode=mode)
            drain_until_closed(channel)
            return
        if mode == "cut-203":
            send_cut(channel, HISTORY, history)
            report(event="pull_sent", mode=mode)
            return
        streamed = channel.send_payload(DATA, HISTORY, history, gzipped=True, seconds=args.history_seconds)
    report(event="pull_sent", mode=mode, history=args.history, history_streamed=streamed, at=time.time())
    if args.delta:
        # The phone broadcasts each later change of its subscriptions as a small package.
        time.sleep(args.delta_after)
        delta = json.loads(args.delta)
        phone.removals.update(delta.get("subscriptionRemovals", {}))
        for sub in delta.get("subscriptions", []):
            if phone.find(sub["channel"]["url"]) is None:
                phone.subscriptions.append(sub)
        for url in delta.get("subscriptionRemovals", {}):
            current = phone.find(url)
            if current is not None:
                phone.subscriptions.remove(current)
        channel.send_payload(DATA, SUBSCRIPTIONS, json.dumps(delta).encode(), gzipped=False)
        report(event="delta_sent")
    drain_until_closed(channel)


def run_push(channel, phone):
    """Applies every package the desktop sends, each on its own, until it closes."""
    def on_frame(opcode, sub, encoding, payload):
        if opcode == DATA and sub == SUBSCRIPTIONS:
            apply_pushed(phone, encoding, payload)
    drain_until_closed(channel, on_frame)


def apply_pushed(phone, encoding, payload):
    package = json.loads(decoded(encoding, payload))
    missing = check_decodable(package)
    if missing:
        raise ValueError("the phone's decoder misses `%s`" % missing)
    subs = package["subscriptions"]
    first = subs[0] if subs else None
    added, removed = phone.apply(package)
    report(event="pushed", count=len(subs), encoding=encoding, first=first,
           removals=package["subscriptionRemovals"],
           links=[s["channel"]["url"] for s in subs[:3]], added=added[:20], added_count=len(added), removed=removed)


def serve(conn, step, static, args, phone):
    channel = accept_handshake(conn, static, args, phone, step)
    if channel is None:
        return
    channel.ping_every_segments = args.ping_every_segments
    channel.start_pinging(args.ping_interval)
    try:
        serve_step(channel, step, args, phone)
    finally:
        channel.closed.set()


def serve_step(channel, step, args, phone):
    wait_for_desktop_authorized(channel)
    if step == "refuse":
        channel.notify(UNAUTHORIZED)
        report(event="refused")
        drain_until_closed(channel)
        return

    if step == "pings":
        pongs = 0
        channel.sock.settimeout(0.2)
        try:
            while True:
                channel.send_frame(PING, 0, 0, b"")
                try:
                    length = read_u32(channel.sock)
                    channel.receive.decrypt_with_ad(b"", read_exact(channel.sock, length))
                    pongs += 1
                except socket.timeout:
                    pass
        except (EOFError, ConnectionError, OSError):
            pass
        report(event="pings_done", pongs=pongs)
        return
    if step == "garbage":
        channel.send_garbage()
        report(event="garbage_sent")
        drain_until_closed(channel)
        return
    if channel.pairing_code is not None:
        phone.known_desktops.add(channel.desktop)
    channel.notify(AUTHORIZED)
    if step == "pair":
        report(event="paired")
        drain_until_closed(channel)
    elif step == "pull":
        run_pull(channel, phone, args)
    elif step == "push":
        run_push(channel, phone)


def peers_file(phones, damaged):
    """A desktop's peers file naming every phone as approved, with one damaged record among them."""
    records = [{"id": p["publicKey"], "name": "Phone %d" % i,
                "descriptor": {"public_key": p["publicKey"], "addresses": ["127.0.0.1"], "port": p["port"]},
                "approved_at": 1700000000, "pending_approval": False, "revoked_at": None,
                "last_sync_at": None, "last_error": None} for i, p in enumerate(phones)]
    if damaged:
        # A record cut where the disk lost it: no descriptor, a port as text.
        records.insert(1, {"id": "damaged", "name": 7, "approved_at": "yesterday"})
    return {"version": 1, "peers": records}


def run_phone(index, listener, static, args, phone):
    if args.phones > 1:
        PHONE.index = index
    PHONE.name = args.name
    for step in args.steps.split(","):
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            # The desktop never came for this step (as after a pull it gave up on).
            report(event="step_missed", step=step)
            continue
        conn.settimeout(30)
        try:
            serve(conn, step, static, args, phone)
        except Exception as error:  # report and go on: the desktop decides what the test sees
            report(event="error", step=step, error="%s: %s" % (type(error).__name__, error))
        finally:
            conn.close()
        phone.save()
        report(event="step_done", step=step)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--steps", required=True)
    parser.add_argument("--version", type=int, default=5)
    parser.add_argument("--pairing-code", default="314159")
    parser.add_argument("--invite-code", help="the code the invite carries (an expired one); the pairing code by default")
    parser.add_argument("--history", type=int, default=3000)
    parser.add_argument("--history-item-bytes", type=int, default=0,
                        help="pad each history entry to about this many bytes, with the phone's own fields")
    parser.add_argument("--name", help="the name every phone gives itself (two phones of one model)")
    parser.add_argument("--unused-items", type=int, default=1000)
    parser.add_argument("--ping-interval", type=float, default=2.0)
    parser.add_argument("--ping-every-segments", type=int, default=0,
                        help="also ping on every Nth stream segment received, so pings land during a push")
    parser.add_argument("--pull-mode", default="complete",
                        choices=["complete", "silent", "cut-202", "cut-203", "unreadable-203", "bomb", "raw-oversize", "close"])
    parser.add_argument("--history-seconds", type=float, default=0.0,
                        help="spread the 203's stream segments over this many seconds (weak Wi-Fi)")
    parser.add_argument("--history-pause", type=float, default=0.0,
                        help="seconds the phone takes before it starts its 203")
    parser.add_argument("--phones", type=int, default=1, help="phones played at once, each with its own key and port")
    parser.add_argument("--peers-file", help="write a desktop peers file naming every phone, approved")
    parser.add_argument("--damaged-record", action="store_true", help="with --peers-file: one damaged record among them")
    parser.add_argument("--delta", help="a 202 package broadcast after the pull's answer")
    parser.add_argument("--delta-after", type=float, default=0.3)
    parser.add_argument("--state", help="the phone's subscriptions and removals, read and written back")
    parser.add_argument("--know-desktop", action="append", default=[],
                        help="a desktop key the phone already knows")
    parser.add_argument("--advertise-other-key", action="store_true")
    parser.add_argument("--accept-timeout", type=float, default=60,
                        help="how long each step waits for the desktop to connect")
    parser.add_argument("--hello-file", help="also write the first line here (atomically)")
    args = parser.parse_args()

    dh = X25519DH()
    played = []
    for index in range(args.phones):
        state = args.state if index == 0 or not args.state else "%s.%d" % (args.state, index)
        phone = Phone(args, state)
        phone.known_desktops.update(args.know_desktop)
        static = dh.generate_keypair()
        advertised = dh.generate_keypair().public.data if args.advertise_other_key else static.public.data
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(4)
        listener.settimeout(args.accept_timeout)
        port = listener.getsockname()[1]
        info = {"publicKey": base64.b64encode(advertised).decode(), "addresses": ["127.0.0.1"], "port": port,
                "pairingCode": args.invite_code or args.pairing_code}
        blob = base64.urlsafe_b64encode(json.dumps(info).encode()).decode().rstrip("=")
        played.append(({"port": port, "publicKey": base64.b64encode(static.public.data).decode(),
                        "invite": "grayjay://sync/" + blob}, listener, static, phone))
    hello = dict(played[0][0])
    hello["phones"] = [each[0] for each in played]
    if args.peers_file:
        with open(args.peers_file + ".tmp", "w") as out:
            json.dump(peers_file(hello["phones"], args.damaged_record), out, indent=2)
        os.rename(args.peers_file + ".tmp", args.peers_file)
    report(**hello)
    if args.hello_file:
        with open(args.hello_file + ".tmp", "w") as out:
            json.dump(hello, out)
        os.rename(args.hello_file + ".tmp", args.hello_file)
    threads = [threading.Thread(target=run_phone, args=(index, listener, static, args, phone))
               for index, (_, listener, static, phone) in enumerate(played)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


if __name__ == "__main__":
    main()

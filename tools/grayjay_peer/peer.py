#!/usr/bin/python3
"""A Grayjay-like sync peer for tests: listens on 127.0.0.1 and plays the phone's side.

Written from the wire description alone (not from the desktop's code), so that both sides are
checked against the description rather than against each other.

The first stdout line (and --hello-file) is a JSON object with "port", "publicKey" and "invite". Every accepted
connection runs the next step of --steps; each step reports JSON lines ("event": ...). The peer
exits after the last step.

Steps: pair (check the pairing code, then authorize), pull (answer a state exchange with
subscriptions, an unused payload and a large gzipped history), push (receive a subscriptions
package), refuse (answer with Unauthorized), pings (only ping until the desktop leaves),
garbage (send a frame whose tag is wrong instead of authorizing).
"""

import argparse
import base64
import gzip
import json
import os
import socket
import struct
import sys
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
UNUSED_PAYLOAD = 210
MAX_FRAME_PAYLOAD = 65512
MAX_PAYLOAD = 10_000_000


def report(**fields):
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

    def send_frame(self, opcode, sub, encoding, payload):
        plain = struct.pack("<IBBB", len(payload) + 3, opcode, sub, encoding) + payload
        cipher = self.send.encrypt_with_ad(b"", plain)
        self.sock.sendall(struct.pack("<I", len(cipher)) + cipher)

    def send_garbage(self):
        plain = struct.pack("<IBBB", 3, PING, 0, 0)
        cipher = bytearray(self.send.encrypt_with_ad(b"", plain))
        cipher[-1] ^= 0x55
        self.sock.sendall(struct.pack("<I", len(cipher)) + bytes(cipher))

    def send_payload(self, opcode, sub, payload, gzipped):
        encoding = 0
        if gzipped:
            payload = gzip.compress(payload, 6)
            encoding = 1
        if len(payload) <= MAX_FRAME_PAYLOAD:
            self.send_frame(opcode, sub, encoding, payload)
            return False
        sid = self.next_stream
        self.next_stream += 1
        first = payload[:65501]
        self.send_frame(STREAM, START,
                        0, struct.pack("<IIBBB", sid, len(payload), opcode, sub, encoding) + first)
        offset = len(first)
        while offset < len(payload):
            chunk = payload[offset:offset + 65504]
            kind = SEG_DATA if len(payload) - offset > 65504 else END
            self.send_frame(STREAM, kind, 0, struct.pack("<II", sid, offset) + chunk)
            offset += len(chunk)
        return True

    def notify(self, kind, name="Python peer"):
        ident = str(uuid.uuid4()).encode()
        raw = name.encode()
        self.send_frame(NOTIFY, kind, 0, bytes([len(ident)]) + ident + bytes([len(raw)]) + raw)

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
            if opcode != STREAM:
                return opcode, sub, encoding, payload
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


def accept_handshake(conn, static, args):
    """Version exchange, optional pairing message and IK; returns a Channel or None."""
    desktop_version = read_u32(conn)
    report(event="version", desktop=desktop_version)
    conn.sendall(struct.pack("<I", args.version))
    if args.version < 4:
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
    reply = bytearray()
    to_peer, from_peer = ik.write_message(b"", reply)
    conn.sendall(struct.pack("<I", len(reply)) + bytes(reply))
    report(event="desktop_key", key=base64.b64encode(ik.rs.data).decode())
    channel = Channel(conn, to_peer, from_peer)
    channel.pairing_code = code
    return channel


def wait_for_desktop_authorized(channel):
    opcode, sub, _, payload = channel.next_frame()
    if opcode != NOTIFY or sub != AUTHORIZED:
        raise ValueError("expected the desktop's Authorized notice")
    id_len = payload[0]
    ident = payload[1:1 + id_len].decode()
    name_len = payload[1 + id_len]
    name = payload[2 + id_len:2 + id_len + name_len].decode()
    uuid.UUID(ident)
    report(event="desktop_authorized", id=ident, name=name)


def drain_until_closed(channel):
    try:
        while True:
            channel.next_frame()
    except (EOFError, ConnectionError, OSError):
        pass


def history_items(count):
    rng = os.urandom
    items = [{"video": {"url": "https://www.youtube.com/watch?v=v%05d" % i, "name": rng(24).hex()},
              "position": i, "date": 1700000000 + i} for i in range(count)]
    items.insert(7, {"position": -1})
    items.insert(9, {"video": {"name": "no link"}})
    return items


def subscription(link):
    return {"channel": {"id": {"platform": "YouTube", "value": link, "pluginId": None, "claimType": 0,
                               "claimFieldType": -1},
                        "name": "Channel", "thumbnail": None, "banner": None, "subscribers": 12,
                        "description": None, "url": link, "links": {}, "urlAlternatives": []},
            "creationTime": 1700000000}


def run_pull(channel, args):
    opcode, sub, encoding, payload = channel.next_frame()
    if opcode != DATA or sub != STATE_EXCHANGE:
        raise ValueError("expected a state exchange")
    state = json.loads(decoded(encoding, payload))
    report(event="state_exchange", encoding=encoding, keys=list(state.keys()), state=state)
    subs = {"subscriptions": [subscription("https://www.youtube.com/channel/UC%03d" % i) for i in range(3)],
            "subscriptionRemovals": {"https://www.youtube.com/channel/UCgone": 1700000000}}
    channel.send_payload(DATA, SUBSCRIPTIONS, json.dumps(subs).encode(), gzipped=False)
    channel.send_frame(PING, 0, 0, b"")
    unused = json.dumps([{"name": "playlist", "videos": [rng_hex(40) for _ in range(4000)]}]).encode()
    channel.send_payload(DATA, UNUSED_PAYLOAD, unused, gzipped=True)
    streamed = channel.send_payload(DATA, HISTORY, json.dumps(history_items(args.history)).encode(),
                                    gzipped=True)
    report(event="pull_sent", history=args.history, history_streamed=streamed)
    channel.sock.shutdown(socket.SHUT_WR)
    drain_until_closed(channel)


def rng_hex(n):
    return os.urandom(n // 2).hex()


def run_push(channel):
    while True:
        opcode, sub, encoding, payload = channel.next_frame()
        if opcode == DATA and sub == SUBSCRIPTIONS:
            break
    package = json.loads(decoded(encoding, payload))
    subs = package["subscriptions"]
    first = subs[0] if subs else None
    report(event="pushed", count=len(subs), encoding=encoding, first=first,
           removals=package["subscriptionRemovals"],
           links=[s["channel"]["url"] for s in subs[:3]])


def serve(conn, step, static, args):
    channel = accept_handshake(conn, static, args)
    if channel is None:
        return
    wait_for_desktop_authorized(channel)
    if step == "refuse" or (channel.pairing_code is not None and channel.pairing_code != args.pairing_code):
        channel.notify(UNAUTHORIZED)
        report(event="refused")
        drain_until_closed(channel)
        return
    if step == "pings":
        pongs = 0
        conn.settimeout(0.2)
        try:
            while True:
                channel.send_frame(PING, 0, 0, b"")
                try:
                    length = read_u32(conn)
                    channel.receive.decrypt_with_ad(b"", read_exact(conn, length))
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
    channel.notify(AUTHORIZED)
    if step == "pair":
        report(event="paired")
        drain_until_closed(channel)
    elif step == "pull":
        run_pull(channel, args)
    elif step == "push":
        run_push(channel)
        drain_until_closed(channel)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--steps", required=True)
    parser.add_argument("--version", type=int, default=5)
    parser.add_argument("--pairing-code", default="314159")
    parser.add_argument("--history", type=int, default=3000)
    parser.add_argument("--advertise-other-key", action="store_true")
    parser.add_argument("--hello-file", help="also write the first line here (atomically)")
    args = parser.parse_args()

    dh = X25519DH()
    static = dh.generate_keypair()
    advertised = dh.generate_keypair().public.data if args.advertise_other_key else static.public.data
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    listener.settimeout(60)
    port = listener.getsockname()[1]
    info = {"publicKey": base64.b64encode(advertised).decode(), "addresses": ["127.0.0.1"], "port": port,
            "pairingCode": args.pairing_code}
    blob = base64.urlsafe_b64encode(json.dumps(info).encode()).decode().rstrip("=")
    hello = {"port": port, "publicKey": base64.b64encode(static.public.data).decode(),
             "invite": "grayjay://sync/" + blob}
    report(**hello)
    if args.hello_file:
        with open(args.hello_file + ".tmp", "w") as out:
            json.dump(hello, out)
        os.rename(args.hello_file + ".tmp", args.hello_file)
    for step in args.steps.split(","):
        conn, _ = listener.accept()
        conn.settimeout(30)
        try:
            serve(conn, step, static, args)
        except Exception as error:  # report and go on: the desktop decides what the test sees
            report(event="error", step=step, error="%s: %s" % (type(error).__name__, error))
        finally:
            conn.close()
        report(event="step_done", step=step)


if __name__ == "__main__":
    main()

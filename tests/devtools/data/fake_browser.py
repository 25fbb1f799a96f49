# A stand-in browser on the DevTools pipe (fds 3 and 4): enough of the protocol for the host and the
# shell's session, and a few ways to misbehave, chosen by the first argument.
import ctypes, json, os, signal, sys, time

mode = sys.argv[1] if len(sys.argv) > 1 else ''
marker = sys.argv[2] if len(sys.argv) > 2 else ''
if marker:
    open(marker, 'w').write(str(os.getpid()))
if mode == 'ignore-term':
    signal.signal(signal.SIGTERM, signal.SIG_IGN)

pending = b''
def read_message():
    global pending
    while b'\0' not in pending:
        chunk = os.read(3, 65536)
        if not chunk and mode == 'ignore-term':
            while True:
                time.sleep(60)  # a browser that hangs on its way out
        if not chunk:
            raise SystemExit(0)
        pending += chunk
    message, pending = pending.split(b'\0', 1)
    return json.loads(message)

def send(message):
    os.write(4, json.dumps(message).encode() + b'\0')

def write_all(data):
    while data:
        data = data[os.write(4, data):]

def reply(command, result):
    message = {'id': command['id'], 'result': result}
    if 'sessionId' in command:
        message['sessionId'] = command['sessionId']
    send(message)

sessions = 0
while True:
    command = read_message()
    method = command.get('method')
    if method == 'Target.attachToBrowserTarget':
        sessions += 1
        reply(command, {'sessionId': 'B%d' % sessions})
    elif method == 'Browser.getVersion':
        reply(command, {'product': 'Fake/1', 'protocolVersion': '1.3'})
    elif method == 'Target.getTargetInfo':
        reply(command, {'targetInfo': {'targetId': 'FAKE-BROWSER', 'type': 'browser'}})
    elif method == 'Test.describe':
        signal_number = ctypes.c_int()
        ctypes.CDLL(None).prctl(2, ctypes.byref(signal_number))  # PR_GET_PDEATHSIG
        reply(command, {'pdeathsig': signal_number.value, 'stdout': os.readlink('/proc/self/fd/1'),
                        'fds': sorted(int(fd) for fd in os.listdir('/proc/self/fd'))})
    elif method == 'Test.huge':
        # A reply of the size asked, streamed as the browser writes one: its id first.
        write_all(b'{"id":%d,"result":{"value":"' % command['id'])
        left = command['params']['bytes']
        chunk = b'x' * (1 << 20)
        while left > 0:
            write_all(chunk[:left])
            left -= len(chunk)
        write_all(b'"}}\0')
    elif method == 'Test.exit':
        raise SystemExit(3)
    elif method == 'Target.setDiscoverTargets' and mode == 'die-at-discovery' and 'sessionId' in command:
        # As the browser does, the page is announced before the command is answered; then it dies
        # with the shell's command for that page unanswered.
        send({'method': 'Target.targetCreated', 'sessionId': command['sessionId'],
              'params': {'targetInfo': {'targetId': 'T1', 'type': 'page', 'url': 'about:blank'}}})
        read_message()
        raise SystemExit(0)
    else:
        reply(command, {})

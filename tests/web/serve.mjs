// A static server for the page on the loopback address (python3's http.server, as
// `make run-web` serves it), on a free port. Resolves to {url, close}.
import { spawn } from 'node:child_process';

export function serve(dir) {
  return new Promise((resolve, reject) => {
    const p = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
                    { stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    p.stdout.on('data', d => {
      out += d;
      const m = /port (\d+)/.exec(out);
      if (m) resolve({ url: `http://127.0.0.1:${m[1]}/`, close: () => p.kill() });
    });
    p.on('exit', code => reject(new Error('the server ended: ' + code + ' ' + out)));
  });
}

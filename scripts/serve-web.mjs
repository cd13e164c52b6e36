// Serves the web build (build/web/site) over HTTP, compressed, for a browser on this machine
// or, with --host, on the same network:
//   node scripts/serve-web.mjs [DIR] [--host ADDRESS] [--port N]
// Prints the page's address. Also imported by the browser tests (serve()).
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { createGzip } from 'node:zlib';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// The up-to-date compressed copy of `file` ({ path, size }), or null.
function Compressed(file) {
  try {
    const packed = statSync(file + '.gz');
    return packed.isFile() && packed.mtimeMs >= statSync(file).mtimeMs
      ? { path: file + '.gz', size: packed.size }
      : null;
  } catch {
    return null;
  }
}

// Starts serving `dir`; resolves to { server, url } once listening (port 0: any free one).
export function serve(dir, { host = '127.0.0.1', port = 8080 } = {}) {
  const root = resolve(dir);
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = normalize(join(root, path === '/' ? 'fallline.html' : path));
    let size = -1;
    try {
      if (file.startsWith(root + sep)) size = statSync(file).isFile() ? statSync(file).size : -1;
    } catch {
      size = -1;
    }
    if (size < 0 || (request.method !== 'GET' && request.method !== 'HEAD')) {
      response.writeHead(size < 0 ? 404 : 405, { 'Content-Type': 'text/plain' });
      response.end(size < 0 ? 'not found\n' : 'method not allowed\n');
      return;
    }
    const headers = {
      'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
    };
    const gzip = /\bgzip\b/.test(request.headers['accept-encoding'] || '');
    // The build leaves a compressed copy beside each file (FILE.gz): sent as it is, as a
    // static host would. Without one (or an older one) the file is compressed on the way.
    const packed = gzip ? Compressed(file) : null;
    if (gzip) headers['Content-Encoding'] = 'gzip';
    if (packed) headers['Content-Length'] = packed.size;
    else if (!gzip) headers['Content-Length'] = size;
    response.writeHead(200, headers);
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    if (packed) {
      createReadStream(packed.path).pipe(response);
      return;
    }
    const body = createReadStream(file);
    (gzip ? body.pipe(createGzip({ level: 6 })) : body).pipe(response);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => {
      const shown = host.includes(':') ? `[${host}]` : host;
      done({ server, url: `http://${shown}:${server.address().port}/` });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let dir = 'build/web/site';
  let host = '127.0.0.1';
  let port = 8080;
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--host') host = args[++i];
    else if (args[i] === '--port') port = Number(args[++i]);
    else dir = args[i];
  }
  if (!host || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: serve-web.mjs [DIR] [--host ADDRESS] [--port N]');
    process.exit(2);
  }
  const { url } = await serve(dir, { host, port }).catch((error) => {
    console.error(`serve-web: ${error.message}`);
    process.exit(1);
  });
  console.log(`Fall Line is at ${url} (Ctrl-C stops it)`);
}

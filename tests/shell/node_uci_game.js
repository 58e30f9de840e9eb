// Quorvane driven by node-uci, a UCI client library nobody here wrote: whole games with
// clocks against Stockfish at a strength limit (one of them with Quorvane pondering), and
// analyses with depth, time and infinite limits. A second, full-strength Stockfish only
// referees: it lists the legal moves and the position after each move.
//
//   NODE_PATH=<folder with node-uci> node node_uci_game.js QUORVANE STOCKFISH [--games N]
//       [--base MS] [--inc MS]
//
// Fails (exit 1) on an illegal or missing move, a loss on time, a line that is no UCI
// output, a bestmove count that differs from the number of searches, or a timeout.
'use strict'

const { spawn } = require('child_process')
const { Engine } = require('node-uci')

const args = process.argv.slice(2)
const QUORVANE = args[0]
const STOCKFISH = args[1]
function option(name, fallback) {
  const i = args.indexOf(name)
  return i >= 0 ? Number(args[i + 1]) : fallback
}
const GAMES = option('--games', 2)
const BASE_MS = option('--base', 1000)
const INC_MS = option('--inc', 10)
const STOCKFISH_ELO = 1350
// Plies after which a game is called a draw: the clocks and the protocol have been shown.
const MAX_PLIES = 300
// Beyond a side's whole clock plus this, a search has hung.
const HANG_MARGIN_MS = 3000

const INITIAL = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'
// Every line a UCI engine may print here.
const UCI_LINE = /^(id (name|author) .+|option name .+|uciok|readyok|bestmove \S+( ponder \S+)?|info (string .*|depth \d+ score (cp|mate) -?\d+( lowerbound)? time \d+ nodes \d+ nps \d+ pv( [a-h][1-8][a-h][1-8][nbrq]?)+|depth 0 score (mate 0|cp 0)))$/

let failures = 0
function fail(message) {
  failures++
  console.log('FAIL ' + message)
}

function withTimeout(promise, ms, what) {
  let timer
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error('timeout: ' + what)), ms)
  })
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer))
}

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms))

// The referee: a plain Stockfish process spoken to line by line.
class Referee {
  constructor(path) {
    this.proc = spawn(path, [], { stdio: ['pipe', 'pipe', 'ignore'] })
    this.buffer = ''
    this.lines = []
    this.waiters = []
    this.proc.stdout.setEncoding('utf8')
    this.proc.stdout.on('data', data => {
      this.buffer += data
      let n
      while ((n = this.buffer.indexOf('\n')) >= 0) {
        this.lines.push(this.buffer.slice(0, n).trim())
        this.buffer = this.buffer.slice(n + 1)
      }
      this.wake()
    })
  }
  wake() {
    for (const w of this.waiters.splice(0)) w()
  }
  async until(test) {
    const got = []
    for (;;) {
      while (this.lines.length) {
        const line = this.lines.shift()
        got.push(line)
        if (test(line)) return got
      }
      await new Promise(resolve => this.waiters.push(resolve))
    }
  }
  send(line) {
    this.proc.stdin.write(line + '\n')
  }
  // The FEN, whether the side to move is in check, and its legal moves.
  async look(fen, moves) {
    this.send('position fen ' + fen + (moves.length ? ' moves ' + moves.join(' ') : ''))
    this.send('d')
    const shown = await withTimeout(this.until(l => l.startsWith('Checkers:')), 10000, 'referee d')
    const fenLine = shown.find(l => l.startsWith('Fen: '))
    const checkers = shown[shown.length - 1].slice('Checkers:'.length).trim()
    this.send('go perft 1')
    const perft = await withTimeout(this.until(l => l.startsWith('Nodes searched')), 10000,
      'referee perft')
    const legal = perft.filter(l => /^[a-h][1-8][a-h][1-8][nbrq]?: \d+$/.test(l))
      .map(l => l.split(':')[0])
    return { fen: fenLine.slice(5), inCheck: checkers.length > 0, legal }
  }
  quit() {
    this.send('quit')
  }
}

// Watches every line Quorvane prints, checks that each is UCI output, and counts the
// bestmoves.
function watch(engine, name) {
  const state = { bestmoves: 0, lines: [], waiters: [] }
  let backlog = ''
  engine.proc.stdout.on('data', data => {
    backlog += data
    let n
    while ((n = backlog.indexOf('\n')) >= 0) {
      const line = backlog.slice(0, n).replace(/\r$/, '')
      backlog = backlog.slice(n + 1)
      if (!UCI_LINE.test(line)) fail(name + ' printed a line that is no UCI output: ' + JSON.stringify(line))
      if (line.startsWith('bestmove')) state.bestmoves++
      state.lines.push(line)
    }
    for (const w of state.waiters.splice(0)) w()
  })
  state.nextBestmove = async function (from) {
    for (;;) {
      for (let i = from; i < state.lines.length; i++)
        if (state.lines[i].startsWith('bestmove')) return { index: i, line: state.lines[i] }
      await new Promise(resolve => state.waiters.push(resolve))
    }
  }
  return state
}

function insufficient(fen) {
  const placement = fen.split(' ')[0].replace(/[\d/]/g, '')
  const rest = placement.replace(/[kK]/g, '')
  return rest === '' || (rest.length === 1 && /[nNbB]/.test(rest))
}

async function newEngine(path, options) {
  const engine = new Engine(path)
  await withTimeout(engine.init(), 10000, 'init ' + path)
  for (const [name, value] of options) await withTimeout(engine.setoption(name, value), 10000, 'setoption')
  await withTimeout(engine.isready(), 10000, 'isready')
  return engine
}

// One game; returns a description of its end.
async function playGame(number, quorvaneWhite, ponder, referee) {
  const quorvane = await newEngine(QUORVANE, [['Ponder', ponder ? 'true' : 'false']])
  const seen = watch(quorvane, 'Quorvane')
  const stockfish = await newEngine(STOCKFISH, [['UCI_LimitStrength', 'true'],
    ['UCI_Elo', String(STOCKFISH_ELO)]])
  const expectedName = process.env.QUORVANE_ENGINE_NAME || 'Quorvane 5.2.2 Wv'
  if (quorvane.id.name !== expectedName) fail('id name ' + quorvane.id.name)
  await quorvane.ucinewgame()
  await stockfish.ucinewgame()

  const moves = []
  const clock = [BASE_MS, BASE_MS]  // white, black
  const positions = new Map()
  let searches = 0
  let pondering = null  // the reply Quorvane is pondering on
  let result = null
  let lookup = await referee.look(INITIAL, moves)
  const clocks = () => ({ wtime: Math.max(1, Math.round(clock[0])), btime: Math.max(1, Math.round(clock[1])),
    winc: INC_MS, binc: INC_MS })

  while (!result) {
    const side = moves.length % 2
    const quorvaneToMove = (side === 0) === quorvaneWhite
    let move
    const started = Date.now()
    let clockStart = started
    if (quorvaneToMove) {
      const from = seen.lines.length
      let reply
      if (pondering !== null && pondering === moves[moves.length - 1]) {
        // The pondered reply came: the search already runs; the clock starts now.
        // Written plainly: node-uci's ponderhit() sends "isready" after it and then waits
        // for a chunk of output whose LAST line is "readyok", so it hangs whenever the
        // search's bestmove follows readyok closely enough to arrive in the same chunk.
        const wait = seen.nextBestmove(from)
        quorvane.write('ponderhit')
        clockStart = started
        reply = (await withTimeout(wait, clock[side] + HANG_MARGIN_MS, 'bestmove after ponderhit')).line
      } else {
        if (pondering !== null) {
          // A miss: the ponder search is stopped and its bestmove thrown away.
          const wait = seen.nextBestmove(from)
          quorvane.write('stop')
          const stopped = await withTimeout(wait, 2000, 'bestmove after stop')
          searches++
          await withTimeout(quorvane.isready(), 5000, 'isready')
          void stopped
          clockStart = Date.now()
        }
        await withTimeout(quorvane.position('startpos', moves), 5000, 'position')
        const go = quorvane.go(clocks())
        const out = await withTimeout(go, clock[side] + HANG_MARGIN_MS, 'go')
        reply = 'bestmove ' + out.bestmove + (out.ponder ? ' ponder ' + out.ponder : '')
      }
      searches++
      const parts = reply.split(' ')
      move = parts[1]
      pondering = null
      const elapsed = Date.now() - clockStart
      clock[side] -= elapsed
      if (clock[side] < 0) fail(`game ${number}: Quorvane lost on time at ply ${moves.length}`)
      if (!lookup.legal.includes(move)) {
        fail(`game ${number}: Quorvane played ${move}, not legal after ${moves.join(' ')}`)
        result = 'illegal move'
        break
      }
      if (ponder && parts[2] === 'ponder') {
        // Think on the opponent's time about the expected reply.
        pondering = parts[3]
        await withTimeout(quorvane.position('startpos', moves.concat([move, pondering])), 5000, 'position')
        const c = clocks()
        c[side === 0 ? 'wtime' : 'btime'] = Math.max(1, Math.round(clock[side] + INC_MS))
        quorvane.write(`go ponder wtime ${c.wtime} btime ${c.btime} winc ${INC_MS} binc ${INC_MS}`)
      }
    } else {
      await withTimeout(stockfish.position('startpos', moves), 5000, 'stockfish position')
      const out = await withTimeout(stockfish.go(clocks()), clock[side] + HANG_MARGIN_MS, 'stockfish go')
      move = out.bestmove
      clock[side] -= Date.now() - started
      if (clock[side] < 0) console.log(`     game ${number}: Stockfish over its time at ply ${moves.length}`)
      if (!lookup.legal.includes(move)) {
        fail(`game ${number}: Stockfish move ${move} not legal`)
        result = 'illegal stockfish move'
        break
      }
    }
    clock[side] += INC_MS
    moves.push(move)
    lookup = await referee.look(INITIAL, moves)
    const key = lookup.fen.split(' ').slice(0, 4).join(' ')
    positions.set(key, (positions.get(key) || 0) + 1)
    const halfMoves = Number(lookup.fen.split(' ')[4])
    if (lookup.legal.length === 0) result = lookup.inCheck ? (side === 0 ? '1-0 mate' : '0-1 mate') : 'draw stalemate'
    else if (positions.get(key) >= 3) result = 'draw repetition'
    else if (halfMoves >= 100) result = 'draw fifty moves'
    else if (insufficient(lookup.fen)) result = 'draw material'
    else if (moves.length >= MAX_PLIES) result = 'draw by the ply cap'
  }

  if (pondering !== null) {
    const wait = seen.nextBestmove(seen.lines.length)
    quorvane.write('stop')
    await withTimeout(wait, 2000, 'bestmove after the last stop')
    searches++
  }
  await withTimeout(quorvane.isready(), 5000, 'isready at the end')
  if (seen.bestmoves !== searches) fail(`game ${number}: ${seen.bestmoves} bestmoves for ${searches} searches`)
  await withTimeout(quorvane.quit(), 5000, 'quit')
  await withTimeout(stockfish.quit(), 5000, 'stockfish quit')
  const colour = quorvaneWhite ? 'white' : 'black'
  console.log(`ok   game ${number}: Quorvane ${colour}${ponder ? ', pondering' : ''}: ${result} after ` +
    `${moves.length} plies; clocks left ${Math.round(clock[0])} / ${Math.round(clock[1])} ms`)
}

// Analyses as an interface runs them: depth, time and infinite with stop.
async function analyse(referee) {
  const fens = ['r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3',
    '8/8/4k3/8/2p5/8/1P2K3/8 w - - 0 1', '6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1']
  const quorvane = await newEngine(QUORVANE, [])
  const seen = watch(quorvane, 'Quorvane')
  let searches = 0
  for (const fen of fens) {
    const { legal } = await referee.look(fen, [])
    await quorvane.position(fen)
    const byDepth = await withTimeout(quorvane.go({ depth: 7 }), 60000, 'go depth')
    searches++
    const depths = byDepth.info.filter(i => i.depth !== undefined && i.pv).map(i => i.depth)
    if (!legal.includes(byDepth.bestmove)) fail('depth 7: bestmove ' + byDepth.bestmove)
    if (!depths.length || Math.max(...depths) > 7) fail('depth 7: depths ' + depths)

    const started = Date.now()
    const timed = await withTimeout(quorvane.go({ movetime: 500 }), 5000, 'go movetime')
    searches++
    const took = Date.now() - started
    if (!legal.includes(timed.bestmove) || took > 1500) fail(`movetime 500: ${timed.bestmove} in ${took} ms`)

    const emitter = quorvane.goInfinite({})
    const infos = []
    emitter.on('data', d => infos.push(d))
    await sleep(500)
    const stopped = await withTimeout(quorvane.stop(), 2000, 'stop')
    searches++
    if (!legal.includes(stopped.bestmove)) fail('infinite: bestmove ' + stopped.bestmove)
    console.log(`ok   analysis ${fen}: depth 7 ${byDepth.bestmove}, 500 ms ${timed.bestmove} ` +
      `(${took} ms), infinite ${stopped.bestmove} after ${infos.length} lines`)
  }
  await withTimeout(quorvane.isready(), 5000, 'isready')
  if (seen.bestmoves !== searches) fail(`analysis: ${seen.bestmoves} bestmoves for ${searches} searches`)
  await withTimeout(quorvane.quit(), 5000, 'quit')
}

async function main() {
  const referee = new Referee(STOCKFISH)
  try {
    await analyse(referee)
    for (let g = 1; g <= GAMES; g++) await playGame(g, g % 2 === 1, g % 2 === 0, referee)
  } catch (e) {
    fail(String(e && e.stack ? e.stack : e))
  }
  referee.quit()
  console.log(failures ? `${failures} failures` : 'all ok')
  process.exit(failures ? 1 : 0)
}

main()

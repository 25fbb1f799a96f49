// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { installFakeShell, settle } from '../test/fakeShell';
import { App } from '../boot/App';
import { UpdateCard } from './UpdateCard';

async function renderCard(node = <UpdateCard />) {
  const view = render(node);
  await act(() => settle());
  return view;
}

describe('UpdateCard', () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it('should render nothing when no update is offered', async () => {
    const fake = installFakeShell();
    const { container } = await renderCard();
    expect(fake.updateChecks).toBe(1);
    expect(container.innerHTML).toBe('');
  });

  it('should offer the update, hide it on "Depois"', async () => {
    const fake = installFakeShell();
    fake.updateOffer = { version: '0.2.0' };
    const { container } = await renderCard();
    const card = screen.getByRole('status');
    expect(card.getAttribute('aria-live')).toBe('polite');
    expect(card.textContent).toBe('Atualização disponívelNalvo 0.2.0Atualizar agoraDepois');
    fireEvent.click(screen.getByText('Depois'));
    expect(container.innerHTML).toBe('');
  });

  it('should show the download, then the restart, and restart through the shell', async () => {
    const fake = installFakeShell();
    fake.updateOffer = { version: '0.2.0' };
    let finish: () => void = () => undefined;
    fake.api.updater.downloadAndInstall = (onEvent) => {
      onEvent({ event: 'Started', data: { contentLength: 1000 } });
      onEvent({ event: 'Progress', data: { chunkLength: 420 } });
      return new Promise((resolve) => (finish = resolve));
    };
    await renderCard();
    fireEvent.click(screen.getByText('Atualizar agora'));
    expect(screen.getByRole('status').textContent).toBe('Baixando atualização…42%');
    const fill = document.querySelector<HTMLElement>('.update-card-fill')!;
    expect(fill.style.width).toBe('42%');
    await act(async () => {
      finish();
      await settle();
    });
    expect(screen.getByRole('status').textContent).toBe('Instalando e reiniciando…O Nalvo vai reabrir sozinho.');
    expect(document.querySelector('.update-card-spinner')).not.toBeNull();
    expect(fake.relaunches).toBe(1);
  });

  it('should show the failure and close it with "Fechar"', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const fake = installFakeShell();
    fake.updateOffer = { version: '0.2.0' };
    fake.updateFailure = 'assinatura do pacote de atualização não confere';
    const { container } = await renderCard();
    await act(async () => {
      fireEvent.click(screen.getByText('Atualizar agora'));
      await settle();
    });
    expect(screen.getByRole('status').textContent).toBe('Não consegui atualizarTente de novo mais tarde.Fechar');
    expect(fake.relaunches).toBe(0);
    fireEvent.click(screen.getByText('Fechar'));
    expect(container.innerHTML).toBe('');
  });

  it('should be shown while the workspaces are still loading', async () => {
    const fake = installFakeShell();
    fake.updateOffer = { version: '0.2.0' };
    fake.override('list_workspaces', () => new Promise(() => undefined));
    await renderCard(<App />);
    expect(screen.getByText('Carregando workspaces…')).toBeTruthy();
    expect(screen.getByText('Atualização disponível')).toBeTruthy();
  });
});
